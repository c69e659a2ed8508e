#pragma once
// Byte helpers for texts in the system character set. GB2312 is widened to GB18030, whose
// trail bytes can fall in the ASCII range (a GBK trail byte may be "@" or "A"), so every
// helper here steps over a two-byte character whose lead byte is 0x81..0xFE: such a
// trail byte is never folded and never found as a delimiter. For ASCII and pure GB2312
// text this is exactly the plain byte-wise result.

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrel {

inline constexpr size_t kNotFound = std::string_view::npos;

// True for a byte that starts a two-byte character of the system set.
constexpr bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Bytes of the character that starts at `pos` (1 or 2; 1 at the last byte of the text).
inline size_t CharLength(std::string_view s, size_t pos) {
  return IsLeadByte(static_cast<unsigned char>(s[pos])) && pos + 1 < s.size() ? 2 : 1;
}

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// The text with its ASCII letters folded; two-byte characters are copied as they are.
std::string AsciiLowerCopy(std::string_view s);
std::string AsciiUpperCopy(std::string_view s);

// Comparison ignoring the case of ASCII letters.
bool EqualsNoCase(std::string_view a, std::string_view b);
// <0, 0 or >0, ordering by the bytes as unsigned values with a-z folded to A-Z (so "[",
// "_" and every byte above "Z" sort after all letters).
int CompareNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view s, std::string_view prefix);

// Position of the first `c` (an ASCII byte) at or after `from`, stepping over two-byte
// characters; kNotFound when there is none.
size_t FindChar(std::string_view s, char c, size_t from = 0);
// Position of the first byte of `set` (ASCII bytes) at or after `from`.
size_t FindAnyChar(std::string_view s, std::string_view set, size_t from = 0);
// Position of `needle` at or after `from`, starting only at character boundaries;
// with ignoreCase, ASCII letters match in either case.
size_t FindText(std::string_view s, std::string_view needle, size_t from = 0,
                bool ignoreCase = false);

// `text` cut to at most `width` bytes, never inside a two-byte character (its lead byte
// alone would show as garbage). A text that fits is returned as it is.
std::string CutText(std::string_view text, size_t width);

// Spaces and tabs removed from both ends.
std::string_view TrimBlanks(std::string_view s);

}  // namespace kestrel
