#pragma once
// A rule written in one line, for the tables of the assistant's tests.

#include <string>
#include <utility>

#include "assistant/filter_rule.h"

namespace kestrel::test {

inline TFilterRule Rule(std::string from, std::string to, std::string cc, std::string subject,
                        std::string target, bool enabled = true) {
  TFilterRule rule;
  rule.Enabled = enabled;
  rule.FromCond = std::move(from);
  rule.ToCond = std::move(to);
  rule.CcCond = std::move(cc);
  rule.SubjectCond = std::move(subject);
  rule.TargetBox = std::move(target);
  return rule;
}

}  // namespace kestrel::test
