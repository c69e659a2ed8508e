/*
 * Converts setting texts to numbers, fonts, window places and column widths, and back. The readers
 * rest on ParseDecimal, which takes a token only if all of it is a number; each then decides what
 * a refused token means: no value, the old value kept, the end of the list, or a fallback. The
 * formatters join their parts with commas in the order the readers expect.
 */
#include "settings/setting_values.h"

#include <charconv>

#include "text/text_bytes.h"

namespace kestrel {
namespace {

// Blanks around the number are allowed, but "12px", "+5", an empty text and a value outside int
// are all refused.
std::optional<int> ParseDecimal(std::string_view text) {
  text = TrimBlanks(text);
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::string JoinIntegers(const std::vector<int>& items) {
  std::string out;
  for (int v : items) {
    if (!out.empty()) out += ',';
    out += std::to_string(v);
  }
  return out;
}

}  // namespace

std::optional<int32_t> ParseSettingInteger(std::string_view text) {
  text = TrimBlanks(text);
  if (StartsWithNoCase(text, "0x")) {
    const std::string_view digits = text.substr(2);
    uint32_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    // The digit count is tested by itself, so nine digits fail even when leading zeros keep the
    // value small. "0xFFFFFFFF" passes and becomes -1 in the cast below.
    if (digits.empty() || digits.size() > 8 || ec != std::errc() ||
        end != digits.data() + digits.size()) {
      return std::nullopt;
    }
    return static_cast<int32_t>(value);
  }
  return ParseDecimal(text);
}

void ApplyFontValue(std::string_view value, TFontSpec& font) {
  const size_t comma = value.find(',');
  if (comma == std::string_view::npos) return;
  font.face = std::string(value.substr(0, comma));
  // Everything after the first comma must be the size: "Arial,10,2" changes the face but keeps the
  // old size.
  if (const auto size = ParseDecimal(value.substr(comma + 1))) font.size = *size;
}

std::string FormatFontValue(const TFontSpec& font) {
  return font.face + "," + std::to_string(font.size);
}

std::vector<int> ReadWindowPlace(std::string_view value) {
  std::vector<int> items;
  if (value.empty()) return items;
  // The limit of five, a state and four numbers, keeps ApplyWindowPlace inside its array.
  // "0,10,x,30" yields 0 and 10.
  while (items.size() < 5) {
    const size_t comma = value.find(',');
    const auto item = ParseDecimal(value.substr(0, comma));
    if (!item) break;
    items.push_back(*item);
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return items;
}

// Takes at most five items, as ReadWindowPlace returns. {0, 10, 20} sets state, left and top and
// leaves the size alone; {2, 10, 20} sets only the state.
void ApplyWindowPlace(const std::vector<int>& items, TWindowPlace& place) {
  if (items.empty()) return;
  place.state = items[0];
  if (place.state != 0) return;
  int* const fields[] = {&place.left, &place.top, &place.width, &place.height};
  for (size_t i = 1; i < items.size(); ++i) *fields[i - 1] = items[i];
}

std::string FormatWindowPlace(const TWindowPlace& p) {
  return JoinIntegers({p.state, p.left, p.top, p.width, p.height});
}

// Always returns `count` widths. The last column's token may still hold commas and is then no
// integer: "1,2,3" read for two columns gives 1 and the fallback.
std::vector<int> ReadColumnWidths(std::string_view value, size_t count, int fallback) {
  std::vector<int> widths;
  for (size_t i = 0; i < count; ++i) {
    std::string_view token = value;
    if (i + 1 < count) {
      const size_t comma = value.find(',');
      // Without a comma the token is empty and the text stays for the columns after it.
      token = comma == std::string_view::npos ? std::string_view() : value.substr(0, comma);
      if (comma != std::string_view::npos) value.remove_prefix(comma + 1);
    }
    widths.push_back(ParseDecimal(token).value_or(fallback));
  }
  return widths;
}

std::string FormatColumnWidths(const std::vector<int>& widths) { return JoinIntegers(widths); }

}  // namespace kestrel
