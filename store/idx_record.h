#pragma once
// The fixed byte layout of an index file: a 64-byte header, then one 176-byte record per
// stored message in the order of appending. Integers are little-endian; dates are IEEE
// doubles counting days since 30 December 1899 with the time of day as fraction.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kestrel {

inline constexpr size_t kIdxHeaderSize = 64;
inline constexpr size_t kIdxRecordSize = 176;
// Bytes 13..175 of a record: the stored form of a header entry (mail_head.h) or of an
// address entry.
inline constexpr size_t kIdxSummaryOffset = 13;
inline constexpr size_t kIdxSummarySize = kIdxRecordSize - kIdxSummaryOffset;

// Header layout.
inline constexpr uint8_t kIdxFormatVersion = 5;
inline constexpr size_t kHeaderCounterAt = 5;
inline constexpr size_t kHeaderCreatedAt = 9;
inline constexpr size_t kHeaderEncryptedAt = 17;
inline constexpr size_t kHeaderTitleAt = 18;
inline constexpr size_t kTitleMaxBytes = 16;

// Record layout (container fields; the summary fields are in mail_head.h).
inline constexpr size_t kRecordIdentityAt = 0;
inline constexpr size_t kRecordDeletedAt = 4;
inline constexpr size_t kRecordOffsetAt = 5;
inline constexpr size_t kRecordLengthAt = 9;

// Every message text in a box file follows this separator; a record's offset points just
// past it.
inline constexpr size_t kSeparatorSize = 16;
inline constexpr std::string_view kBoxSeparator{
    "\x10\x10\x10\x10\x10\x10\x10\x11\x11\x11\x11\x11\x11S\r\n", kSeparatorSize};

// Offsets and lengths are signed 32-bit in the record, so a box file cannot grow past this.
inline constexpr int64_t kMaxBoxFileBytes = INT32_MAX;

// The text up to its first NUL, cut to at most maxBytes without leaving the first half of
// a two-byte character at the end: how texts are fitted into fixed fields.
std::string_view FitText(std::string_view text, size_t maxBytes);

// Little-endian field access on a byte block.
// (The loads are inline: reading a mailbox's heads does little else.)
inline int32_t LoadInt32(const uint8_t* at) {
  uint32_t v = static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
               static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
  return static_cast<int32_t>(v);
}
void StoreInt32(uint8_t* at, int32_t value);
inline uint16_t LoadUInt16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }
void StoreUInt16(uint8_t* at, uint16_t value);
inline double LoadDouble(const uint8_t* at) {
  uint64_t v = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, at, sizeof v);
  } else {
    for (int i = 7; i >= 0; --i) v = v << 8 | at[i];
  }
  return std::bit_cast<double>(v);
}
void StoreDouble(uint8_t* at, double value);

struct TIdxHeader {
  std::array<uint8_t, kIdxHeaderSize> bytes{};

  // A new file's header: "QRT", 0, version 5, counter 0, creation time, flag 0, no title.
  static TIdxHeader Fresh(double creationTime);

  int32_t Counter() const { return LoadInt32(&bytes[kHeaderCounterAt]); }
  void SetCounter(int32_t value) { StoreInt32(&bytes[kHeaderCounterAt], value); }
  double CreationTime() const { return LoadDouble(&bytes[kHeaderCreatedAt]); }
  bool Encrypted() const { return bytes[kHeaderEncryptedAt] == 1; }
  void SetEncrypted(bool flag) { bytes[kHeaderEncryptedAt] = flag ? 1 : 0; }
  // The text up to its NUL within the 17-byte title field.
  std::string Title() const;
  // The text cut to 16 bytes, NUL-terminated; the rest of the field is zeroed.
  void SetTitle(std::string_view text);
};

struct TIdxRecord {
  std::array<uint8_t, kIdxRecordSize> bytes{};

  int32_t Identity() const { return LoadInt32(&bytes[kRecordIdentityAt]); }
  void SetIdentity(int32_t id) { StoreInt32(&bytes[kRecordIdentityAt], id); }
  // Any nonzero byte marks a deleted record; 1 is written. A record without identity or
  // place was never written: an index grown by appends that a power loss cut short may
  // read zeros there, and such a record names no message.
  bool Deleted() const { return bytes[kRecordDeletedAt] != 0 || Blank(); }
  bool Blank() const { return Identity() == 0 && Offset() == 0; }
  void SetDeleted(bool flag) { bytes[kRecordDeletedAt] = flag ? 1 : 0; }
  int32_t Offset() const { return LoadInt32(&bytes[kRecordOffsetAt]); }
  void SetOffset(int32_t offset) { StoreInt32(&bytes[kRecordOffsetAt], offset); }
  int32_t Length() const { return LoadInt32(&bytes[kRecordLengthAt]); }
  void SetLength(int32_t length) { StoreInt32(&bytes[kRecordLengthAt], length); }

  uint8_t* Summary() { return &bytes[kIdxSummaryOffset]; }
  const uint8_t* Summary() const { return &bytes[kIdxSummaryOffset]; }
};

// Position in the index file of record number `slot` (0 = the first record).
constexpr int64_t RecordPosition(int64_t slot) {
  return static_cast<int64_t>(kIdxHeaderSize) + slot * static_cast<int64_t>(kIdxRecordSize);
}
// Number of whole records in an index file of `fileSize` bytes; a trailing fragment
// (a record cut short) does not count.
constexpr int64_t WholeRecords(int64_t fileSize) {
  return fileSize <= static_cast<int64_t>(kIdxHeaderSize)
             ? 0
             : (fileSize - static_cast<int64_t>(kIdxHeaderSize)) /
                   static_cast<int64_t>(kIdxRecordSize);
}

}  // namespace kestrel
