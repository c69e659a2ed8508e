/*
 * Cuts a rule's texts to the width the file allows, builds the line that describes the rule and
 * tells whether it is complete. An empty text counts as an absent condition throughout.
 */
#include "assistant/filter_rule.h"

#include "resources/text_ids.h"
#include "resources/text_table.h"

namespace kestrel {
namespace {

// Label texts of the four fields, as the rule editor names them.

void AppendCondition(std::string& out, uint32_t label, std::string_view condition) {
  if (condition.empty()) return;
  out.append(LoadText(label)).append(": ").append(condition).append("; ");
}

}  // namespace

void TFilterRule::CutToWidths() {
  for (std::string* text : {&FromCond, &ToCond, &CcCond, &SubjectCond, &TargetBox}) {
    // The test keeps resize from lengthening a shorter text with zero bytes.
    if (text->size() > kRuleTextWidth) text->resize(kRuleTextWidth);
  }
}

// A rule with only FromCond "bob" gives the sender label followed by ": bob; " as its conditions.
std::string RuleDisplayText(const TFilterRule& rule) {
  std::string conditions;
  AppendCondition(conditions, text::kLabelSender, rule.FromCond);
  AppendCondition(conditions, text::kLabelRecipient, rule.ToCond);
  AppendCondition(conditions, text::kLabelCarbonCopy, rule.CcCond);
  AppendCondition(conditions, text::kLabelSubject, rule.SubjectCond);
  return LoadFormat(text::kRuleLineIfMoveMailbox,
                    {std::string_view(conditions), std::string_view(rule.TargetBox)});
}

// Enabled is not looked at, so a rule that is switched off can still be complete.
bool IsCompleteRule(const TFilterRule& rule) {
  const bool anyCondition = !rule.FromCond.empty() || !rule.ToCond.empty() ||
                            !rule.CcCond.empty() || !rule.SubjectCond.empty();
  return anyCondition && !rule.TargetBox.empty();
}

}  // namespace kestrel
