#include "addressbook/entry_order.h"

#include <algorithm>

#include "text/text_bytes.h"

namespace kestrel {
namespace {

bool Before(const TAddressHead& a, const TAddressHead& b) {
  return CompareNoCase(a.Nickname, b.Nickname) < 0;
}

}  // namespace

void SortByNickname(std::vector<TAddressHead>& heads) {
  std::stable_sort(heads.begin(), heads.end(), Before);
}

size_t InsertPosition(const std::vector<TAddressHead>& sorted, const TAddressHead& head) {
  return std::upper_bound(sorted.begin(), sorted.end(), head, Before) - sorted.begin();
}

size_t FirstNotBefore(const std::vector<TAddressHead>& sorted, std::string_view typed) {
  if (sorted.empty()) return kNoPosition;
  const auto it = std::lower_bound(
      sorted.begin(), sorted.end(), typed,
      [](const TAddressHead& head, std::string_view text) {
        return CompareNoCase(head.Nickname, text) < 0;
      });
  return it == sorted.end() ? sorted.size() - 1 : static_cast<size_t>(it - sorted.begin());
}

}  // namespace kestrel
