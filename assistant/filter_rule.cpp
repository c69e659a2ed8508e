#include "assistant/filter_rule.h"

#include "resources/text_table.h"

namespace kestrel {
namespace {

// Label texts of the four fields, as the rule editor names them.
constexpr uint32_t kFromLabel = 804;     // 发件人
constexpr uint32_t kToLabel = 803;       // 收件人
constexpr uint32_t kCcLabel = 809;       // 抄送
constexpr uint32_t kSubjectLabel = 807;  // 主题
constexpr uint32_t kRuleLine = 942;

void AppendCondition(std::string& out, uint32_t label, std::string_view condition) {
  if (condition.empty()) return;
  out.append(LoadText(label)).append(": ").append(condition).append("; ");
}

}  // namespace

void TFilterRule::CutToWidths() {
  for (std::string* text : {&FromCond, &ToCond, &CcCond, &SubjectCond, &TargetBox}) {
    if (text->size() > kRuleTextWidth) text->resize(kRuleTextWidth);
  }
}

std::string RuleDisplayText(const TFilterRule& rule) {
  std::string conditions;
  AppendCondition(conditions, kFromLabel, rule.FromCond);
  AppendCondition(conditions, kToLabel, rule.ToCond);
  AppendCondition(conditions, kCcLabel, rule.CcCond);
  AppendCondition(conditions, kSubjectLabel, rule.SubjectCond);
  return LoadFormat(kRuleLine, {std::string_view(conditions), std::string_view(rule.TargetBox)});
}

}  // namespace kestrel
