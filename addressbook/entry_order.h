#pragma once
// The order in which an address book window lists its entries, and where typing a name
// in its search field lands: nicknames compared with the case of ASCII letters ignored,
// entries of equal nicknames in file order.

#include <cstddef>
#include <string_view>
#include <vector>

#include "addressbook/address_note.h"

namespace kestrel {

void SortByNickname(std::vector<TAddressHead>& heads);
// Where `head` goes in a sorted list: after the entries that sort before it or equal it.
size_t InsertPosition(const std::vector<TAddressHead>& sorted, const TAddressHead& head);
// The first entry of the sorted list that does not sort before `typed`; the last entry
// when every one does; kNoPosition for an empty list.
inline constexpr size_t kNoPosition = static_cast<size_t>(-1);
size_t FirstNotBefore(const std::vector<TAddressHead>& sorted, std::string_view typed);

}  // namespace kestrel
