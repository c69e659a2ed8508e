#include "text/text_bytes.h"

#include <algorithm>
#include <cstring>

namespace kestrel {
namespace {

template <char (*Fold)(char)>
std::string FoldCopy(std::string_view s) {
  std::string out(s);
  for (size_t i = 0; i < out.size(); i += CharLength(out, i)) out[i] = Fold(out[i]);
  return out;
}

constexpr char Lower(char c) { return AsciiLower(c); }
constexpr char Upper(char c) { return AsciiUpper(c); }

// Whether `b` stands in `a` at `at`. ASCII letters match in either case; the bytes of a
// two-byte character of `b` must match exactly, so a trail byte is never folded.
bool RangeEqualsNoCase(std::string_view a, size_t at, std::string_view b) {
  for (size_t k = 0; k < b.size();) {
    const size_t len = CharLength(b, k);
    if (len == 2) {
      if (a[at + k] != b[k] || a[at + k + 1] != b[k + 1]) return false;
    } else if (AsciiLower(a[at + k]) != AsciiLower(b[k])) {
      return false;
    }
    k += len;
  }
  return true;
}

// The other case of an ASCII letter; any other byte itself.
constexpr char OtherCase(char c) { return AsciiLower(c) == c ? AsciiUpper(c) : AsciiLower(c); }

// Whether `p` starts a character of `s`, given that `known` (<= p) does: the lead bytes
// right before p pair up from the last character start before them.
bool StartsCharacter(std::string_view s, size_t known, size_t p) {
  size_t q = p;
  while (q > known && IsLeadByte(static_cast<unsigned char>(s[q - 1]))) --q;
  return (p - q) % 2 == 0;
}

}  // namespace

std::string AsciiLowerCopy(std::string_view s) { return FoldCopy<Lower>(s); }
std::string AsciiUpperCopy(std::string_view s) { return FoldCopy<Upper>(s); }

int CompareNoCase(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  bool inTrail = false;  // the byte at i is the second of a two-byte character of a
  for (size_t i = 0; i < n; ++i) {
    const bool fold = !inTrail;
    inTrail = fold && IsLeadByte(static_cast<unsigned char>(a[i]));
    const auto ca = static_cast<unsigned char>(fold ? AsciiUpper(a[i]) : a[i]);
    const auto cb = static_cast<unsigned char>(fold ? AsciiUpper(b[i]) : b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

size_t FindChar(std::string_view s, char c, size_t from) {
  for (size_t i = from; i < s.size(); i += CharLength(s, i)) {
    if (s[i] == c) return i;
  }
  return kNotFound;
}

size_t FindAnyChar(std::string_view s, std::string_view set, size_t from) {
  for (size_t i = from; i < s.size(); i += CharLength(s, i)) {
    if (set.find(s[i]) != std::string_view::npos) return i;
  }
  return kNotFound;
}

size_t FindText(std::string_view s, std::string_view needle, size_t from, bool ignoreCase) {
  if (needle.empty()) return from <= s.size() ? from : kNotFound;
  if (from > s.size() || needle.size() > s.size() - from) return kNotFound;
  // Only a byte that can begin the needle is looked at further: its first byte, in either
  // case when that is an ASCII letter (a two-byte first character matches exactly).
  const char first = needle[0];
  const char other = ignoreCase && CharLength(needle, 0) == 1 ? OtherCase(first) : first;
  const size_t end = s.size() - needle.size() + 1;  // candidates lie before it
  // The next position at or after `at` holding `c`, or `end`.
  auto next = [&](char c, size_t at) {
    const void* hit = at < end ? std::memchr(s.data() + at, c, end - at) : nullptr;
    return hit ? static_cast<size_t>(static_cast<const char*>(hit) - s.data()) : end;
  };
  size_t nextFirst = next(first, from);
  size_t nextOther = other == first ? end : next(other, from);
  size_t known = from;  // a character start at or before the next candidate
  for (;;) {
    const size_t p = std::min(nextFirst, nextOther);
    if (p == end) return kNotFound;
    if (p == nextFirst)
      nextFirst = next(first, p + 1);
    else
      nextOther = next(other, p + 1);
    if (!StartsCharacter(s, known, p)) {
      known = p + 1;  // p is the second byte of a character
      continue;
    }
    known = p;
    const bool match =
        ignoreCase ? RangeEqualsNoCase(s, p, needle) : s.compare(p, needle.size(), needle) == 0;
    if (match) return p;
  }
}

std::string CutText(std::string_view text, size_t width) {
  if (text.size() <= width) return std::string(text);
  size_t end = 0;
  while (end + CharLength(text, end) <= width) end += CharLength(text, end);
  return std::string(text.substr(0, end));
}

std::string_view TrimBlanks(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace kestrel
