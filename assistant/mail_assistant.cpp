/*
 * Keeps the ordered rules beside a folded copy, loads and saves them, and picks the target mailbox
 * for a message. SetRules replaces both lists together, so one index means the same rule in each.
 * ReplaceRules only marks the list as modified; SaveIfModified writes it later.
 */
#include "assistant/mail_assistant.h"

#include "settings/exception.h"
#include "settings/file_io.h"
#include "settings/prompt.h"
#include "assistant/assist_file.h"
#include "assistant/rule_match.h"

namespace kestrel {

TMailAssistant::TMailAssistant(std::string path) : path_(std::move(path)) { LoadRules(); }

TMailAssistant::TMailAssistant(std::string path, TPrompt& prompt) : path_(std::move(path)) {
  try {
    LoadRules();
  } catch (const EFileException& e) {
    // LoadRules emptied the list before it threw, and modified_ is still false, so destroying the
    // assistant does not write that empty list over the file.
    prompt.Ask(e.Message(), TMsgKind::kError, msgbtn::kOK);
  }
}

TMailAssistant::~TMailAssistant() {
  try {
    SaveIfModified();
  } catch (const Exception&) {
    // Nowhere to report from a destructor; the owner saves first to see the failure.
  }
}

void TMailAssistant::LoadRules() {
  SetRules({});
  const std::optional<std::string> bytes = ReadFileBytes(path_, kMaxAssistFileBytes);
  if (!bytes) {
    SaveRules();
    return;
  }
  SetRules(ParseRules(*bytes, path_));
}

void TMailAssistant::SaveRules() { WriteFileAtomically(path_, FormatRules(rules_)); }

void TMailAssistant::SaveIfModified() {
  if (!modified_) return;
  SaveRules();
  // Reached only when the write succeeded; after a failure the flag stays set and a later call
  // tries again.
  modified_ = false;
}

void TMailAssistant::ReplaceRules(std::vector<TFilterRule> rules) {
  for (TFilterRule& rule : rules) rule.CutToWidths();
  SetRules(std::move(rules));
  modified_ = true;
}

void TMailAssistant::SetRules(std::vector<TFilterRule> rules) {
  std::vector<TFoldedRule> folded;
  folded.reserve(rules.size());
  for (const TFilterRule& rule : rules) folded.push_back(FoldRule(rule));
  // Both members change only after all folding is done, so an exception while folding leaves the
  // old pair intact.
  rules_ = std::move(rules);
  folded_ = std::move(folded);
}

std::string TMailAssistant::FindTarget(const THeaderLines& header) const {
  const TRuleFields fields = FoldFields(RuleFieldsOf(header));
  for (size_t i = 0; i < rules_.size(); ++i) {
    if (Matches(folded_[i], fields)) return rules_[i].TargetBox;
  }
  return {};
}

}  // namespace kestrel
