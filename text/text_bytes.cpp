#include "text/text_bytes.h"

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
  for (size_t i = from; i + needle.size() <= s.size(); i += CharLength(s, i)) {
    const bool match = ignoreCase ? RangeEqualsNoCase(s, i, needle)
                                  : s.compare(i, needle.size(), needle) == 0;
    if (match) return i;
  }
  return kNotFound;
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
