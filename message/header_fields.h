#pragma once
// Stateless helpers that read a message's header: field lookup in the list of header
// lines, address lists, parameters of structured values, the priority, and display names
// and bare addresses. Header lines come one entry per physical line, without line ends
// and without the blank line that ends the block. Names are compared by ASCII case
// folding only, and two-byte characters of the system set are never folded or taken for
// delimiters. Values are kept whole, whatever their length.
//
// TrimBlanks (spaces and tabs off both ends) is in text/text_bytes.h.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

using THeaderLines = std::vector<std::string>;

// GetParameter's result when the parameter is absent; callers compare against it.
inline constexpr std::string_view kNoParameter = "$$Unable to Get$$";

inline constexpr uint8_t kPriorityHigh = 1;
inline constexpr uint8_t kPriorityNormal = 3;
inline constexpr uint8_t kPriorityLow = 5;

// The value of the first line that begins with `fieldName` (folded; "Content-Type" also
// matches "Content-Type:", "To:" never matches "Reply-To:"), after its first ":",
// trimmed. Following lines that begin with a blank, or hold no ":", are joined with one
// space; any other line, or the end, ends the value. Empty when there is no such line.
std::string GetHeaderField(const THeaderLines& lines, std::string_view fieldName);

// Appends the comma-separated items of the field (see GetHeaderField for the match) to
// `target`; continuation lines are those that begin with a space (not a tab), up to an
// empty line or the end.
void GetHeaderList(const THeaderLines& lines, std::string_view fieldName,
                   std::vector<std::string>& target);

// Appends the trimmed texts between commas (empty ones included; a trailing remainder
// only when not empty). A comma inside a quoted display name ("Li, Rong" <l@x>) does not
// split; angle brackets are not looked at.
void SplitAtCommas(std::string_view text, std::vector<std::string>& target);

// The value of parameter `name` in `headerValue`, found as a plain substring anywhere
// ("name" also matches inside "filename"; the first occurrence wins). The character
// after the name (normally "=") is skipped; a quoted value runs to the next quote, an
// unquoted one to the next space; one trailing ";" is removed. kNoParameter if absent.
std::string GetParameter(std::string_view name, std::string_view headerValue);

// 1, 3 or 5 from the first line that contains `key` (callers pass "Priority") followed by
// a ":" and that does not begin with a space; 3 when there is none.
uint8_t GetPriority(const THeaderLines& lines, std::string_view key);

// True if any byte is 128 or more.
bool HasEightBit(std::string_view text);
bool AnyLineEightBit(const std::vector<std::string>& lines);

// Display names and bare addresses of an address list, each joined by ", ". The list is
// split at commas as SplitAtCommas splits it.
struct TAddressPair {
  std::string Names;
  std::string Addresses;
};
TAddressPair ParseAddressList(std::string_view value);

// The display name of one address item: without the "<address>", quotes and a comment's
// parentheses; the comment of a bare address with one; else the item itself.
std::string DisplayNameOf(std::string_view item);

// The bare address of an item without angle brackets: the comment in parentheses and a
// quoted part removed, and the blanks around what is left.
std::string AddressOf(std::string_view item);

// The recipient item around byte `caret` (from 0) of a recipient field that may hold
// several lines: between the nearest commas (a CR also ends it), trimmed. Empty when the
// caret is beyond the text.
std::string ItemAtPosition(std::string_view text, size_t caret);

bool HasAtSign(std::string_view text);

// `path` with the directory separator "/" added unless it is empty or ends with one.
std::string AppendBackslash(std::string_view path);

}  // namespace kestrel
