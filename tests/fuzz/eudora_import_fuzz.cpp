// Any bytes as a nickname file: parsing ends with entries or EAddressFormat, and every
// entry fits what a book stores.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "addressbook/address_entries.h"
#include "addressbook/address_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrel;
  try {
    for (const TAddressNote& entry : ParseEudora({reinterpret_cast<const char*>(data), size})) {
      if (entry.head.Nickname.size() > addresswidth::kNickname ||
          entry.head.Address.size() > addresswidth::kAddress ||
          FormatNote(entry).size() > static_cast<size_t>(kMaxEntryTextBytes)) {
        std::abort();
      }
    }
  } catch (const EAddressFormat&) {
  }
  return 0;
}
