#pragma once
// The value forms of the settings file, parsed for the windows that apply them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

// A signed 32-bit integer: decimal, or hexadecimal after "0x" (either letter case; up to
// eight digits, read as the 32-bit pattern). nullopt for anything else, an overflow
// included.
std::optional<int32_t> ParseSettingInteger(std::string_view text);

// A colour 0x00BBGGRR, stored as its decimal value.
struct TColour {
  uint32_t value = 0;
  uint8_t Red() const { return value & 0xFF; }
  uint8_t Green() const { return (value >> 8) & 0xFF; }
  uint8_t Blue() const { return (value >> 16) & 0xFF; }
  bool operator==(const TColour&) const = default;
};

// A font value: the face name, a comma and the point size.
struct TFontSpec {
  std::string face;
  int size = 0;
  bool operator==(const TFontSpec&) const = default;
};
// Applies a font value to `font`: without a comma nothing changes; the face is the text
// before the first comma; a size that is not a number leaves the size as it was.
void ApplyFontValue(std::string_view value, TFontSpec& font);
std::string FormatFontValue(const TFontSpec& font);

// A window place: state (0 normal, 1 minimised, 2 maximised), left, top, width, height.
struct TWindowPlace {
  int state = 0;
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const TWindowPlace&) const = default;
};
// Reads a window place value item by item and stops at the first item that is not an
// integer: the result holds the items read, in order (state, left, top, width, height), so a
// window applies what is there. An empty value reads nothing.
std::vector<int> ReadWindowPlace(std::string_view value);
// Applies what ReadWindowPlace found: the state when there is one, and the left, top,
// width and height that follow only while the state is normal (0).
void ApplyWindowPlace(const std::vector<int>& items, TWindowPlace& place);
std::string FormatWindowPlace(const TWindowPlace& place);
// Column widths as the mailbox window reads them: for each of the `count` columns, the text
// before the next comma, which that comma and the text before it then leave (without a
// comma the token is empty and the text stays); the last column takes all that is left.
// Each token is a decimal integer, or `fallback` when it is none. So "40,40,150,150,80"
// gives 40, 40, 150, 150, 40, 80 for six columns.
std::vector<int> ReadColumnWidths(std::string_view value, size_t count, int fallback);
std::string FormatColumnWidths(const std::vector<int>& widths);

}  // namespace kestrel
