// Any bytes as a settings file: it reads back byte for byte as it was, and a value written
// into it reads back while every other line stays.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "settings/ini_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using kestrel::TIniDocument;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TIniDocument document = TIniDocument::Parse(bytes);
  if (document.Serialize() != bytes) std::abort();
  // A key of a section the file may hold, and of one it does not.
  for (const char* section : {"Setup", "Fuzz"}) {
    document.WriteString(section, "Key", "value 1");
    const TIniDocument again = TIniDocument::Parse(document.Serialize());
    if (again.ReadString(section, "Key", "") != "value 1") std::abort();
    if (again.Serialize() != document.Serialize()) std::abort();
  }
  for (const std::string& key : document.SectionKeys("Setup")) (void)document.Find("Setup", key);
  document.EraseSection("Setup");
  if (document.SectionExists("Setup")) std::abort();
  return 0;
}
