#include "assistant/rule_match.h"

#include "message/header_words.h"
#include "text/text_bytes.h"

namespace kestrel {
namespace {

std::string DecodedField(const THeaderLines& header, std::string_view name) {
  return DecodeHeaderWord(GetHeaderField(header, name));
}

bool Holds(std::string_view condition, std::string_view value) {
  return condition.empty() || FindText(value, condition, 0, /*ignoreCase=*/true) != kNotFound;
}

bool HasCondition(const TOneAction& rule) {
  return !rule.FromCond.empty() || !rule.ToCond.empty() || !rule.CcCond.empty() ||
         !rule.SubjectCond.empty();
}

}  // namespace

TRuleFields RuleFieldsOf(const THeaderLines& header) {
  return {DecodedField(header, "From:"), DecodedField(header, "To:"), DecodedField(header, "Cc:"),
          DecodedField(header, "Subject:")};
}

bool Matches(const TOneAction& rule, const TRuleFields& fields) {
  return rule.Enabled && HasCondition(rule) && Holds(rule.FromCond, fields.From) &&
         Holds(rule.ToCond, fields.To) && Holds(rule.CcCond, fields.Cc) &&
         Holds(rule.SubjectCond, fields.Subject);
}

bool Matches(const TOneAction& rule, const THeaderLines& header) {
  return Matches(rule, RuleFieldsOf(header));
}

}  // namespace kestrel
