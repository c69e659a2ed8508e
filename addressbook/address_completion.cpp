#include "addressbook/address_completion.h"

#include <unordered_set>

#include "addressbook/address_books.h"
#include "addressbook/nickname_index.h"
#include "text/text_bytes.h"

namespace kestrel {

std::vector<TCompletion> CompleteRecipient(std::string_view typed, std::vector<TOpenBook>& books,
                                           size_t limit) {
  std::vector<TCompletion> found;
  const std::string_view prefix = TrimBlanks(typed);
  if (prefix.empty()) return found;
  std::unordered_set<std::string> offered;
  for (TOpenBook& open : books) {
    const std::shared_ptr<const TNicknameIndex> index = NicknameIndexOf(*open.book);
    for (const TAddressHead& head : index->Heads()) {
      if (found.size() >= limit) return found;
      if (!StartsWithNoCase(head.Nickname, prefix) && !StartsWithNoCase(head.Address, prefix))
        continue;
      const std::string& entry = head.Nickname.empty() ? head.Address : head.Nickname;
      if (!offered.insert(AsciiLowerCopy(entry)).second) continue;
      found.push_back({head.Nickname, head.Address, entry});
    }
  }
  return found;
}

}  // namespace kestrel
