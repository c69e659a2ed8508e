#pragma once
// Whether a rule of the mail assistant holds for a received message.

#include <string>

#include "assistant/mail_assistant.h"
#include "assistant/filter_rule.h"

namespace kestrel {

// The four fields a rule looks at, taken from the header lines (field names in any
// letter case, continuation lines joined) with their encoded words decoded; a missing
// field is an empty text.
struct TRuleFields {
  std::string From;
  std::string To;
  std::string Cc;
  std::string Subject;
};

TRuleFields RuleFieldsOf(const THeaderLines& header);

// A rule's conditions, or a message's fields, with their ASCII letters folded once
// (AsciiLowerCopy: two-byte characters are kept as they are), so that many rules are
// tried on a message without folding either side for each compare.
struct TFoldedRule {
  bool Active = false;  // enabled, with at least one condition
  TRuleFields Conditions;
};
TFoldedRule FoldRule(const TFilterRule& rule);
TRuleFields FoldFields(const TRuleFields& fields);

// An enabled rule with at least one condition matches when every condition it has
// occurs in its field, ASCII letters compared in either case and two-byte characters
// exactly (a trail byte never matches a pattern letter).
bool Matches(const TFoldedRule& rule, const TRuleFields& foldedFields);
bool Matches(const TFilterRule& rule, const TRuleFields& fields);
bool Matches(const TFilterRule& rule, const THeaderLines& header);

}  // namespace kestrel
