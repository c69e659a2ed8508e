/*
 * Decodes an .IND index and its .BOX text file by fixed byte positions. ReadPair loads both files
 * whole and walks the index record by record, while small helpers turn bytes into numbers and
 * strings. The same bytes are decoded both as a mail summary and as an address entry, and the
 * caller uses the fields that apply.
 */
#include "stress_reader.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace kestrel::stress {
namespace {

constexpr size_t kHeader = 64, kRecord = 176;
constexpr char kSeparator[] = "\x10\x10\x10\x10\x10\x10\x10\x11\x11\x11\x11\x11\x11S\r\n";

std::optional<std::string> Slurp(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Builds the value from the highest byte down, so 2C 01 00 00 gives 300 whatever the host's byte
// order.
int32_t Int32At(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = (v << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
  return static_cast<int32_t>(v);
}

// `limit` is a position, not a length, and must not lie before `at`; text with no zero byte before
// it ends there.
std::string CText(const std::string& bytes, size_t at, size_t limit) {
  const size_t end = bytes.find('\0', at);
  return bytes.substr(at, std::min(end == std::string::npos ? limit : end, limit) - at);
}

std::string Counted(const std::string& bytes, size_t at, size_t width) {
  const size_t length = std::min<size_t>(static_cast<uint8_t>(bytes[at]), width);
  return bytes.substr(at + 1, length);
}

}  // namespace

std::optional<TReadPair> ReadPair(const std::string& base) {
  const std::optional<std::string> index = Slurp(base + ".IND");
  if (!index || index->size() < kHeader) return std::nullopt;
  const std::string box = Slurp(base + ".BOX").value_or("");
  TReadPair pair;
  pair.counter = Int32At(*index, 5);
  pair.encrypted = (*index)[17] == 1;
  // A partial record at the end is skipped: an index of 340 bytes yields one record.
  for (size_t at = kHeader; at + kRecord <= index->size(); at += kRecord) {
    const std::string r = index->substr(at, kRecord);
    TReadRecord record;
    record.id = Int32At(r, 0);
    record.offset = Int32At(r, 5);
    // Zeros where a power loss left the index grown but its record unwritten: no record.
    record.deleted = r[4] != 0 || (record.id == 0 && record.offset == 0);
    record.length = Int32At(r, 9);
    record.state = static_cast<uint8_t>(r[17]);
    record.unread = static_cast<uint8_t>(r[18]);
    record.label =
        static_cast<uint16_t>(static_cast<uint8_t>(r[161]) | static_cast<uint8_t>(r[162]) << 8);
    record.address = CText(r, 33, 161);
    // A 5-character address puts the subject at 39; an address that fills its field gives 162, so
    // the subject is empty.
    const size_t subjectAt = 33 + record.address.size() + 1;
    record.subject = subjectAt < 161 ? CText(r, subjectAt, 161) : std::string();
    record.nickname = Counted(r, 18, 32);
    record.entryAddress = Counted(r, 51, 64);
    // Widened to 64 bits so that a damaged offset and length cannot overflow when added.
    const int64_t offset = record.offset, length = record.length;
    if (offset >= 16 && length >= 0 && offset + length <= static_cast<int64_t>(box.size()) &&
        box.compare(static_cast<size_t>(offset) - 16, 16, kSeparator, 16) == 0)
      record.text = box.substr(static_cast<size_t>(offset), static_cast<size_t>(length));
    pair.records.push_back(std::move(record));
  }
  return pair;
}

}  // namespace kestrel::stress
