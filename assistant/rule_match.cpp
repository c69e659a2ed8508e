/*
 * Decides whether a rule applies to a message by searching four decoded header fields for the
 * rule's conditions. The overload taking folded arguments does the comparing; the other two
 * convert what they are given and pass it down. A caller with many rules folds each side once and
 * uses the first directly.
 */
#include "assistant/rule_match.h"

#include "message/header_words.h"
#include "text/text_bytes.h"

namespace kestrel {
namespace {

std::string DecodedField(const THeaderLines& header, std::string_view name) {
  return DecodeHeaderWord(GetHeaderField(header, name));
}

// Both texts folded: the letters match in either case, and a two-byte character exactly.
bool Holds(std::string_view condition, std::string_view value) {
  // An absent condition restricts nothing. Otherwise any occurrence counts: "sale" holds for
  // "wholesale offer".
  return condition.empty() || FindText(value, condition) != kNotFound;
}

bool HasCondition(const TFilterRule& rule) {
  return !rule.FromCond.empty() || !rule.ToCond.empty() || !rule.CcCond.empty() ||
         !rule.SubjectCond.empty();
}

}  // namespace

TRuleFields RuleFieldsOf(const THeaderLines& header) {
  return {DecodedField(header, "From:"), DecodedField(header, "To:"), DecodedField(header, "Cc:"),
          DecodedField(header, "Subject:")};
}

TFoldedRule FoldRule(const TFilterRule& rule) {
  // Holds accepts every empty condition, so a rule without conditions would match all mail if
  // Active did not rule it out here.
  return {rule.Enabled && HasCondition(rule),
          FoldFields({rule.FromCond, rule.ToCond, rule.CcCond, rule.SubjectCond})};
}

TRuleFields FoldFields(const TRuleFields& fields) {
  return {AsciiLowerCopy(fields.From), AsciiLowerCopy(fields.To), AsciiLowerCopy(fields.Cc),
          AsciiLowerCopy(fields.Subject)};
}

bool Matches(const TFoldedRule& rule, const TRuleFields& foldedFields) {
  const TRuleFields& c = rule.Conditions;
  // Conditions are joined by "and": From "bob" with Subject "report" fails on a message from bob
  // about "lunch".
  return rule.Active && Holds(c.From, foldedFields.From) && Holds(c.To, foldedFields.To) &&
         Holds(c.Cc, foldedFields.Cc) && Holds(c.Subject, foldedFields.Subject);
}

bool Matches(const TFilterRule& rule, const TRuleFields& fields) {
  return Matches(FoldRule(rule), FoldFields(fields));
}

bool Matches(const TFilterRule& rule, const THeaderLines& header) {
  return Matches(rule, RuleFieldsOf(header));
}

}  // namespace kestrel
