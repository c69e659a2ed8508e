#include "settings/password_scramble.h"

#include <sys/random.h>

#include <optional>

namespace kestrel {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendHexPair(std::string& out, unsigned value) {
  out += kHexDigits[(value >> 4) & 0xF];
  out += kHexDigits[value & 0xF];
}

std::optional<unsigned> HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return std::nullopt;
}

// The pair at `pos` (0-based), or nullopt when it is missing or not hexadecimal.
std::optional<unsigned> HexPair(std::string_view s, size_t pos) {
  if (pos + 1 >= s.size()) return std::nullopt;
  const auto hi = HexDigit(s[pos]);
  const auto lo = HexDigit(s[pos + 1]);
  if (!hi || !lo) return std::nullopt;
  return *hi * 16 + *lo;
}

unsigned KeySum(std::string_view key) {
  unsigned sum = 0;
  for (unsigned char c : key) sum += c;
  return sum % 255;
}

// Steps through the key bytes 1..K, 1..K, ...
class TKeyCycle {
 public:
  explicit TKeyCycle(std::string_view key) : key_(key) {}
  unsigned Next() {
    j_ = j_ < key_.size() ? j_ + 1 : 1;
    return static_cast<unsigned char>(key_[j_ - 1]);
  }

 private:
  std::string_view key_;
  size_t j_ = 0;
};

unsigned RandomByte() {
  unsigned char r = 0;
  while (getrandom(&r, 1, 0) != 1) {
  }
  return r;
}

}  // namespace

std::string ScramblePassword(std::string_view text, std::string_view key) {
  if (text.empty() || key.empty()) return {};
  const unsigned salt = RandomByte();
  std::string out;
  AppendHexPair(out, salt ^ KeySum(key));
  TKeyCycle cycle(key);
  unsigned prev = salt;
  for (unsigned char c : text) {
    const unsigned v = ((c + prev) % 255) ^ cycle.Next();
    AppendHexPair(out, v);
    prev = v;
  }
  return out;
}

std::string UnscramblePassword(std::string_view stored, std::string_view key) {
  if (stored.empty() || key.empty()) return {};
  const auto first = HexPair(stored, 0);
  if (!first) return {};
  unsigned prev = *first ^ KeySum(key);
  TKeyCycle cycle(key);
  std::string text;
  // At least one pair follows the salt; then a pair more while two digits may follow (a
  // lone digit at the end is ignored).
  size_t pos = 2;
  do {
    const auto v = HexPair(stored, pos);
    if (!v) return {};
    const unsigned t = cycle.Next() ^ *v;
    text += static_cast<char>(prev < t ? t - prev : t + 255 - prev);
    prev = *v;
    pos += 2;
  } while (pos + 1 < stored.size());
  return text;
}

}  // namespace kestrel
