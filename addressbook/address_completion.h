#pragma once
// Completion of a recipient being typed: the nicknames and addresses of every address
// book that begin with what was typed, for the recipient fields' list of suggestions.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

struct TOpenBook;

struct TCompletion {
  std::string nickname;
  std::string address;
  // What goes into the field: the nickname, which resolves through the books, or the
  // address of an entry that has none.
  std::string entry;
};

// Entries whose nickname or address begins with `typed` (ASCII case ignored), the books
// in list order and each book in file order; a nickname met twice is offered once (the
// first, as the lookup finds it). At most `limit` entries; none for an empty text.
std::vector<TCompletion> CompleteRecipient(std::string_view typed, std::vector<TOpenBook>& books,
                                           size_t limit);

}  // namespace kestrel
