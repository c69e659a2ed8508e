/*
 * Finds link spans in a displayed line and tells a link's kind from its text, both through one
 * prefix table, so the text of a found span always has a kind.
 */
#include "message/text_links.h"

#include <array>

#include "settings/exception.h"

namespace kestrel {
namespace {

// The order must match TLinkKind, since an index here is cast to it; upper case, because only the
// line's characters are folded before comparing.
constexpr std::array<std::string_view, 4> kPrefixes = {"HTTP://", "FTP://", "GOPHER://", "MAILTO:"};

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c; }

bool PrefixAt(std::u16string_view line, size_t pos, std::string_view prefix) {
  // Needs pos <= line.size(), or the unsigned difference wraps.
  if (line.size() - pos < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (Upper(line[pos + i]) != static_cast<char16_t>(prefix[i])) return false;
  }
  return true;
}

// The first prefix's kind at `pos`, or -1.
int KindAt(std::u16string_view line, size_t pos) {
  for (size_t kind = 0; kind < kPrefixes.size(); ++kind) {
    if (PrefixAt(line, pos, kPrefixes[kind])) return static_cast<int>(kind);
  }
  return -1;
}

size_t LinkEnd(std::u16string_view line, size_t start) {
  size_t end = start;
  while (end < line.size() && line[end] != u'\0' && line[end] != u' ' && line[end] != u',') ++end;
  return end;
}

}  // namespace

std::vector<TLinkSpan> FindLinks(std::u16string_view line) {
  std::vector<TLinkSpan> links;
  for (size_t pos = 0; pos < line.size() && links.size() < kMaxLinksInLine; ++pos) {
    if (KindAt(line, pos) >= 0) links.push_back({pos, LinkEnd(line, pos)});
  }
  return links;
}

TLinkKind LinkKindOf(std::u16string_view link) {
  const int kind = link.empty() ? -1 : KindAt(link, 0);
  if (kind < 0) RaiseInternalError("a link without a link's prefix");
  return static_cast<TLinkKind>(kind);
}

}  // namespace kestrel
