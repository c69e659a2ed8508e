/*
 * Converts filter rules to the bytes of the rule file and back, without touching the disk.
 * ParseRules moves a reader over the bytes, and every read takes its field off the front, so
 * ReadRule has to ask for the fields in exactly the order PutRule writes them. FormatRules appends
 * the signature, the count and the records to one string.
 */
#include "assistant/assist_file.h"

#include <cstdint>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/exception.h"

namespace kestrel {
namespace {

// Reads the fields of a rule file from the front of `rest`; any read past the end, and a
// text longer than a rule may hold, raise the file's read error.
class TRuleReader {
 public:
  TRuleReader(std::string_view bytes, std::string_view fileName)
      : rest_(bytes), fileName_(fileName) {}

  void Skip(size_t n) { Take(n); }

  uint16_t Word() {
    const std::string_view b = Take(2);
    // The low byte comes first: 0x02 0x01 gives 0x0102, which is 258. Without the casts to
    // unsigned char, a byte of 0x80 or more could be sign-extended and spoil the high half.
    return static_cast<uint16_t>(static_cast<unsigned char>(b[0]) | static_cast<unsigned char>(b[1])
                                                                        << 8);
  }

  // Only the low byte of a 16-bit field carries meaning.
  uint8_t LowByte() { return static_cast<uint8_t>(Word() & 0xFF); }

  std::string Text() {
    const uint16_t length = Word();
    if (length > kRuleTextWidth) RaiseFileError(EFileException::kRead, fileName_);
    const std::string_view text = Take(length);
    // All `length` bytes are already consumed, so cutting at a zero byte does not shift the next
    // field. Without a zero byte, find gives npos and substr keeps the whole text.
    return std::string(text.substr(0, text.find('\0')));
  }

 private:
  std::string_view Take(size_t n) {
    // Checked first because remove_prefix past the end of a view is undefined behaviour.
    if (rest_.size() < n) RaiseFileError(EFileException::kRead, fileName_);
    const std::string_view taken = rest_.substr(0, n);
    rest_.remove_prefix(n);
    return taken;
  }

  // Both views only point at the caller's memory, which must outlive the reader.
  std::string_view rest_;
  std::string_view fileName_;
};

TFilterRule ReadRule(TRuleReader& reader) {
  TFilterRule rule;
  rule.Enabled = reader.LowByte() != 0;
  rule.ActionKind = reader.LowByte();
  rule.FromCond = reader.Text();
  rule.ToCond = reader.Text();
  rule.CcCond = reader.Text();
  rule.SubjectCond = reader.Text();
  rule.TargetBox = reader.Text();
  rule.RuleFlag = reader.LowByte();
  return rule;
}

// Bits above the sixteenth are dropped. PutText keeps its length in range by cutting the text, and
// FormatRules by refusing too many rules.
void PutWord(std::string& out, size_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8 & 0xFF));
}

void PutText(std::string& out, std::string_view text) {
  // The cut comes before the length is written, so that length and bytes agree.
  text = text.substr(0, kRuleTextWidth);
  PutWord(out, text.size());
  out.append(text);
}

void PutRule(std::string& out, const TFilterRule& rule) {
  PutWord(out, rule.Enabled ? 1 : 0);
  PutWord(out, rule.ActionKind);
  PutText(out, rule.FromCond);
  PutText(out, rule.ToCond);
  PutText(out, rule.CcCond);
  PutText(out, rule.SubjectCond);
  PutText(out, rule.TargetBox);
  PutWord(out, rule.RuleFlag);
}

}  // namespace

std::vector<TFilterRule> ParseRules(std::string_view bytes, std::string_view fileName) {
  TRuleReader reader(bytes, fileName);
  reader.Skip(kAssistSignature.size());
  const uint16_t count = reader.Word();
  std::vector<TFilterRule> rules;
  for (uint16_t i = 0; i < count; ++i) rules.push_back(ReadRule(reader));
  return rules;
}

std::string FormatRules(const std::vector<TFilterRule>& rules) {
  if (rules.size() > kMaxRules) throw Exception(std::string(LoadText(text::kErrorTooManyRules)));
  std::string out(kAssistSignature);
  PutWord(out, rules.size());
  for (const TFilterRule& rule : rules) PutRule(out, rule);
  return out;
}

}  // namespace kestrel
