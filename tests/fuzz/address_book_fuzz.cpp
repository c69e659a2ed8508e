// Any bytes as the index and box file of an address book (cut at a "~~BOX~~" line): its
// entries list, each opens or fails with a named error, a nickname is looked up, and a new
// entry is still stored and found.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "addressbook/address_entries.h"
#include "settings/exception.h"
#include "store/idx_file.h"
#include "tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrel;
  const std::vector<std::string> files =
      fuzz::SplitInput({reinterpret_cast<const char*>(data), size}, "~~BOX~~", 2);
  const std::string base = fuzz::ScratchDir() + "/book";
  fuzz::WriteFile(base + ".IND", files[0]);
  fuzz::WriteFile(base + ".BOX", files[1]);
  try {
    TAddressBox book(base);
    std::vector<TAddressHead> heads;
    LoadEntryHeads(book, heads);
    for (const TAddressHead& head : heads) {
      try {
        TAddressNote note;
        LoadNote(book, head.Id, note);
      } catch (const Exception&) {
      }
      (void)FindAddress(book, head.Nickname);
    }
    if (book.IsEncrypted()) return 0;
    TAddressNote note;
    note.head.Nickname = "fuzz-new-entry";
    note.head.Address = "new@fuzz.example";
    AddNote(book, note);
    if (FindAddress(book, "fuzz-new-entry") != "new@fuzz.example") std::abort();
  } catch (const Exception&) {
    // A named failure of the store.
  }
  return 0;
}
