// Any bytes as a HTML address book: see imported_entries_check.h.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tests/fuzz/imported_entries_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kestrel::fuzz::CheckImportedEntries(
      [](std::string_view bytes) { return kestrel::ParseNetscape(bytes); },
      {reinterpret_cast<const char*>(data), size});
  return 0;
}
