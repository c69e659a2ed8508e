#pragma once
// The quick filter of a message list: the entries whose sender (or recipient) or subject
// holds a typed text, ASCII letters in either case. It reads only the summaries in memory,
// so it keeps up with typing on a mailbox of 100,000 messages.

#include <cstddef>
#include <string_view>
#include <vector>

#include "store/mail_head.h"

namespace kestrel {

// Positions in `list`, in order, of the entries whose address or subject holds `text`
// (system bytes); every position for an empty text.
std::vector<size_t> FilterHeads(const THeadList& list, std::string_view text);

// Whether one entry passes the filter.
bool HeadMatches(const TMailHead& head, std::string_view text);

}  // namespace kestrel
