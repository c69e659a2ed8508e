#include "settings/setting_values.h"

#include <charconv>

#include "text/text_bytes.h"

namespace kestrel {
namespace {

std::optional<int> ParseDecimal(std::string_view text) {
  text = TrimBlanks(text);
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// Items of a ","-joined list of integers; nullopt when one is not a number.
std::optional<std::vector<int>> ParseIntegerList(std::string_view value) {
  std::vector<int> items;
  size_t pos = 0;
  while (true) {
    const size_t comma = value.find(',', pos);
    const auto item = ParseDecimal(value.substr(pos, comma == std::string_view::npos ? value.npos : comma - pos));
    if (!item) return std::nullopt;
    items.push_back(*item);
    if (comma == std::string_view::npos) return items;
    pos = comma + 1;
  }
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
    if (digits.empty() || digits.size() > 8 || ec != std::errc() || end != digits.data() + digits.size()) {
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
  if (const auto size = ParseDecimal(value.substr(comma + 1))) font.size = *size;
}

std::string FormatFontValue(const TFontSpec& font) { return font.face + "," + std::to_string(font.size); }

std::optional<TWindowPlace> ParseWindowPlace(std::string_view value) {
  const auto items = ParseIntegerList(value);
  if (!items || items->size() != 5) return std::nullopt;
  const auto& v = *items;
  return TWindowPlace{v[0], v[1], v[2], v[3], v[4]};
}

std::string FormatWindowPlace(const TWindowPlace& p) {
  return JoinIntegers({p.state, p.left, p.top, p.width, p.height});
}

std::optional<std::vector<int>> ParseColumnWidths(std::string_view value) { return ParseIntegerList(value); }

std::string FormatColumnWidths(const std::vector<int>& widths) { return JoinIntegers(widths); }

}  // namespace kestrel
