// Address book and assistant figures, one operation per call so that run.sh can time it
// beside its peer:
//   addressbook_bench import <nickname file> <book base>   import into a fresh book
//   addressbook_bench lookup <book base> <nicknames file>   FindAddress for every line
//   addressbook_bench rules <rule file> <subjects file>     FindTarget for every subject
// Each prints how many items it handled.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "addressbook/address_entries.h"
#include "addressbook/address_import.h"
#include "settings/exception.h"
#include "assistant/mail_assistant.h"

namespace kestrel {
namespace {

std::vector<std::string> Lines(const char* file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

size_t Import(const char* file, const char* base) {
  TAddressBox book(base);
  return ImportEudora(book, file);
}

size_t Lookup(const char* base, const char* nicknames) {
  TAddressBox book(base);
  size_t found = 0;
  for (const std::string& nickname : Lines(nicknames))
    found += !FindAddress(book, nickname).empty();
  return found;
}

size_t Rules(const char* ruleFile, const char* subjects) {
  TMailAssistant assistant(ruleFile);
  size_t filed = 0;
  for (const std::string& subject : Lines(subjects)) {
    filed += !assistant.FindTarget({"From: a@b.cn", "Subject: " + subject}).empty();
  }
  return filed;
}

}  // namespace
}  // namespace kestrel

int main(int argc, char** argv) {
  using namespace kestrel;
  if (argc != 4) {
    std::fprintf(stderr, "usage: addressbook_bench import|lookup|rules <file> <file>\n");
    return 2;
  }
  const std::string mode = argv[1];
  try {
    size_t n = 0;
    if (mode == "import")
      n = Import(argv[2], argv[3]);
    else if (mode == "lookup")
      n = Lookup(argv[2], argv[3]);
    else if (mode == "rules")
      n = Rules(argv[2], argv[3]);
    else
      return 2;
    std::printf("%zu\n", n);
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
