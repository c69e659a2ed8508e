/*
 * Converts an entry between its form in memory and its two stored forms: the fixed-width summary
 * of the index record and the text of key lines, an empty line and note lines. One table of keys,
 * fields and widths drives the cutting, writing and parsing of the details, so the three agree.
 * FormatNote does not cut, so callers that store a note run CutToWidths first. The readers limit
 * the widths again, since stored data may be damaged.
 */
#include "addressbook/address_note.h"

#include <algorithm>

#include "message/header_fields.h"
#include "text/text_bytes.h"
#include "store/idx_record.h"

namespace kestrel {
namespace {

// Summary layout (offsets within bytes 13..175 of the record).
constexpr size_t kIdCopyAt = 0;
constexpr size_t kFlagAt = 4;
constexpr size_t kNicknameAt = 5;
// The nickname has its length byte at 5 and its text at 6 to 37, so the address starts at 5 + 1 +
// 32 = 38 and ends at 102. Existing books depend on these offsets.
constexpr size_t kAddressAt = kNicknameAt + 1 + addresswidth::kNickname;

// The pointer to member lets one loop reach each detail field by its table row.
struct TDetailKey {
  std::string_view key;
  std::string TAddressNote::*field;
  size_t width;
};

// The detail lines in the order they are written.
constexpr TDetailKey kDetailKeys[] = {
    {"HomeTel", &TAddressNote::HomeTel, addresswidth::kTelephone},
    {"OfficeTel", &TAddressNote::OfficeTel, addresswidth::kTelephone},
    {"Company", &TAddressNote::Company, addresswidth::kCompany},
    {"HomeAddress", &TAddressNote::HomeAddress, addresswidth::kHomeAddress},
    {"PostCode", &TAddressNote::PostCode, addresswidth::kPostCode},
    {"Fax", &TAddressNote::Fax, addresswidth::kTelephone},
    {"HomePage", &TAddressNote::HomePage, addresswidth::kHomePage},
};

// The width must fit the single length byte. Bytes after a shorter text are not touched here,
// which is why StoreHead zeroes the summary first.
void StoreCounted(uint8_t* at, std::string_view text, size_t width) {
  const std::string cut = CutText(text, width);
  at[0] = static_cast<uint8_t>(cut.size());
  std::copy(cut.begin(), cut.end(), at + 1);
}

// A length byte larger than the field (a damaged record) reads as the whole field.
std::string LoadCounted(const uint8_t* at, size_t width) {
  const size_t length = std::min<size_t>(at[0], width);
  return std::string(reinterpret_cast<const char*>(at + 1), length);
}

// The lines of an entry text: CR LF (or LF alone) ends a line; a last line without an end
// counts too.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    // Without a line feed `end` is npos, and adding 1 would wrap to 0 and loop forever. A final CR
    // LF adds no extra empty line: "a\r\n\r\nb\r\n" gives "a", "" and "b".
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

}  // namespace

void TAddressNote::CutToWidths() {
  head.Nickname = CutText(head.Nickname, addresswidth::kNickname);
  head.Address = CutText(head.Address, addresswidth::kAddress);
  // Note lines have no width and stay as they are.
  for (const TDetailKey& detail : kDetailKeys)
    this->*detail.field = CutText(this->*detail.field, detail.width);
}

std::string FormatNote(const TAddressNote& note) {
  std::string text;
  // Empty fields get their key line too, so an empty note still gives seven key lines and the
  // separator.
  for (const TDetailKey& detail : kDetailKeys) {
    text.append(detail.key).append(": ").append(note.*detail.field).append("\r\n");
  }
  text.append("\r\n");
  for (const std::string& line : note.Notes) text.append(line).append("\r\n");
  return text;
}

void ParseNote(std::string_view text, TAddressNote& note) {
  std::vector<std::string> lines = SplitLines(text);
  const auto blank = std::find(lines.begin(), lines.end(), std::string());
  // Keys are searched only before the first empty line, so a note line such as "Fax: 1" is not
  // taken for a detail. Without an empty line the whole text is key lines and there are no notes.
  const std::vector<std::string> keyBlock(lines.begin(), blank);
  for (const TDetailKey& detail : kDetailKeys) {
    note.*detail.field = CutText(GetHeaderField(keyBlock, detail.key), detail.width);
  }
  note.Notes.clear();
  if (blank != lines.end()) note.Notes.assign(std::next(blank), lines.end());
}

void StoreHead(const TAddressHead& head, uint8_t* summary) {
  std::fill(summary, summary + kIdxSummarySize, uint8_t{0});
  StoreInt32(summary + kIdCopyAt, head.Id);
  summary[kFlagAt] = head.Flag;
  StoreCounted(summary + kNicknameAt, head.Nickname, addresswidth::kNickname);
  StoreCounted(summary + kAddressAt, head.Address, addresswidth::kAddress);
}

TAddressHead LoadHead(const uint8_t* summary, int32_t id) {
  TAddressHead head;
  head.Id = id;
  head.Flag = summary[kFlagAt];
  head.Nickname = LoadCounted(summary + kNicknameAt, addresswidth::kNickname);
  head.Address = LoadCounted(summary + kAddressAt, addresswidth::kAddress);
  return head;
}

}  // namespace kestrel
