/*
 * Writes numbers and texts into the index file's fixed byte fields, lowest byte first whatever the
 * host's byte order. Titles pass through FitText before they are copied into the header's byte
 * array.
 */
#include "store/idx_record.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "text/text_bytes.h"

namespace kestrel {

std::string_view FitText(std::string_view text, size_t maxBytes) {
  text = text.substr(0, text.find('\0'));
  if (text.size() <= maxBytes) return text;
  // Advances by whole characters: with maxBytes 16 and a two-byte character at 15, next becomes 17
  // and the cut stays at 15.
  size_t end = 0;
  while (end < text.size()) {
    size_t next = end + CharLength(text, end);
    if (next > maxBytes) break;
    end = next;
  }
  return text.substr(0, end);
}

void StoreInt32(uint8_t* at, int32_t value) {
  auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

void StoreUInt16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void StoreDouble(uint8_t* at, double value) {
  auto v = std::bit_cast<uint64_t>(value);
  for (int i = 0; i < 8; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

TIdxHeader TIdxHeader::Fresh(double creationTime) {
  TIdxHeader header;
  std::memcpy(header.bytes.data(), "QRT", 3);
  header.bytes[4] = kIdxFormatVersion;
  StoreDouble(&header.bytes[kHeaderCreatedAt], creationTime);
  return header;
}

std::string TIdxHeader::Title() const {
  const auto* start = reinterpret_cast<const char*>(&bytes[kHeaderTitleAt]);
  // Without a NUL the scan stops after 17 bytes, the field's full width.
  size_t n = 0;
  while (n <= kTitleMaxBytes && start[n] != '\0') ++n;
  return std::string(start, n);
}

void TIdxHeader::SetTitle(std::string_view text) {
  uint8_t* field = &bytes[kHeaderTitleAt];
  // Clearing the field first removes the tail of a longer old title and supplies the closing NUL.
  std::fill(field, field + kTitleMaxBytes + 1, uint8_t{0});
  std::string_view fitted = FitText(text, kTitleMaxBytes);
  std::memcpy(field, fitted.data(), fitted.size());
}

}  // namespace kestrel
