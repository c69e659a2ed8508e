#pragma once
// Links in a line of message text: web, file-transfer, gopher and mail addresses that a
// reader can open with a double click. The windows find them on the lines as displayed
// (after wrapping), so the text is the window's own UTF-16 and positions are its indices.

#include <cstddef>
#include <string_view>
#include <vector>

namespace kestrel {

// The link kinds, in the order their prefixes are tried; each kind's program is a key of
// the settings' [URL] section (TSetupManager::GetUrlProgram).
enum TLinkKind { kLinkHttp = 0, kLinkFtp = 1, kLinkGopher = 2, kLinkMailTo = 3 };

inline constexpr size_t kMaxLinksInLine = 5;

// One link: the characters [start, end) of the line.
struct TLinkSpan {
  size_t start = 0;
  size_t end = 0;
  bool operator==(const TLinkSpan&) const = default;
};

// The links of `line`, at most kMaxLinksInLine, in the order found: a link starts wherever
// a prefix stands (ASCII letters in either case, inside words too, so links may overlap)
// and ends before the first NUL, blank or comma after it, or at the end of the line.
std::vector<TLinkSpan> FindLinks(std::u16string_view line);

// The kind of a link's text by its prefix; an internal error when it has none.
TLinkKind LinkKindOf(std::u16string_view link);

}  // namespace kestrel
