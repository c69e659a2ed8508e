/*
 * Tests each summary's address, then its subject, and collects the positions that match.
 */
#include "store/head_filter.h"

#include "text/text_bytes.h"

namespace kestrel {

bool HeadMatches(const TMailHead& head, std::string_view text) {
  return text.empty() || FindText(head.address, text, 0, true) != kNotFound ||
         FindText(head.subject, text, 0, true) != kNotFound;
}

std::vector<size_t> FilterHeads(const THeadList& list, std::string_view text) {
  std::vector<size_t> rows;
  // An empty text matches every entry; otherwise an eighth is a first guess, and the vector grows
  // if needed.
  rows.reserve(text.empty() ? list.size() : list.size() / 8);
  for (size_t i = 0; i < list.size(); ++i) {
    if (HeadMatches(list[i], text)) rows.push_back(i);
  }
  return rows;
}

}  // namespace kestrel
