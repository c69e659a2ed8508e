#pragma once
// One rule of the mail assistant: up to four text conditions on the sender, the
// recipients and the subject of a new message, and the mailbox it is filed into.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrel {

// Every text of a rule is at most this long (the rule file keeps one length per text).
inline constexpr size_t kRuleTextWidth = 255;
// The only kind of action: move the message to `TargetBox`.
inline constexpr uint8_t kActionMoveToBox = 1;

struct TFilterRule {
  bool Enabled = true;
  uint8_t ActionKind = kActionMoveToBox;
  std::string FromCond;     // empty: no condition on "From:"
  std::string ToCond;       // on "To:"
  std::string CcCond;       // on "Cc:"
  std::string SubjectCond;  // on "Subject:"
  std::string TargetBox;    // display name of the mailbox
  uint8_t RuleFlag = 1;     // carried through the file, 1 for every rule created

  bool operator==(const TFilterRule&) const = default;
  // Cuts every text to kRuleTextWidth, as the rule file keeps it.
  void CutToWidths();
};

// The line that shows a rule in the rule list: text::kRuleLineIfMoveMailbox "如果 %s
// 转移到邮箱：%s" filled with "label: condition; " for each condition present (From, To, Cc,
// Subject) and the target.
std::string RuleDisplayText(const TFilterRule& rule);

// Whether the rule editor may confirm the rule: some condition, and a target mailbox.
bool IsCompleteRule(const TFilterRule& rule);

}  // namespace kestrel
