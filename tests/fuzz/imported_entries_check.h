#pragma once
// What both importer fuzzers demand of their parse: it ends with entries or EAddressFormat,
// and every entry fits what a book stores.

#include <cstdlib>
#include <string_view>
#include <vector>

#include "addressbook/address_entries.h"
#include "addressbook/address_import.h"

namespace kestrel::fuzz {

template <typename Parse>
void CheckImportedEntries(Parse parse, std::string_view bytes) {
  try {
    for (const TAddressNote& entry : parse(bytes)) {
      if (entry.head.Nickname.size() > addresswidth::kNickname ||
          entry.head.Address.size() > addresswidth::kAddress ||
          FormatNote(entry).size() > static_cast<size_t>(kMaxEntryTextBytes)) {
        std::abort();
      }
    }
  } catch (const EAddressFormat&) {
  }
}

}  // namespace kestrel::fuzz
