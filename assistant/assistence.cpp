/*
 * Keeps the rules in two parallel lists, as written and folded for matching, and both change only
 * through SetRules. Loading and the editor replace them, saving writes the first, and FindTarget
 * matches on the second.
 */
#include "assistant/assistence.h"

#include "settings/exception.h"
#include "settings/file_io.h"
#include "settings/prompt.h"
#include "assistant/assist_file.h"
#include "assistant/rule_match.h"

namespace kestrel {

TAssistence::TAssistence(std::string path) : path_(std::move(path)) { LoadRules(); }

TAssistence::TAssistence(std::string path, TPrompt& prompt) : path_(std::move(path)) {
  try {
    // A failed load leaves modified_ false, so the destructor does not write an empty list over
    // the unreadable file.
    LoadRules();
  } catch (const EFileException& e) {
    prompt.Ask(e.Message(), TMsgKind::kError, msgbtn::kOK);
  }
}

TAssistence::~TAssistence() {
  try {
    SaveIfModified();
  } catch (const Exception&) {
    // Nowhere to report from a destructor; the owner saves first to see the failure.
  }
}

void TAssistence::LoadRules() {
  // Emptied first, so a read or parse that raises leaves no earlier rules behind.
  SetRules({});
  const std::optional<std::string> bytes = ReadFileBytes(path_, kMaxAssistFileBytes);
  if (!bytes) {
    SaveRules();
    return;
  }
  SetRules(ParseRules(*bytes, path_));
}

void TAssistence::SaveRules() { WriteFileAtomically(path_, FormatRules(rules_)); }

void TAssistence::SaveIfModified() {
  if (!modified_) return;
  SaveRules();
  // Reached only after a successful write; a failed one leaves the flag set for another try.
  modified_ = false;
}

void TAssistence::ReplaceRules(std::vector<TOneAction> rules) {
  for (TOneAction& rule : rules) rule.CutToWidths();
  SetRules(std::move(rules));
  modified_ = true;
}

void TAssistence::SetRules(std::vector<TOneAction> rules) {
  std::vector<TFoldedRule> folded;
  folded.reserve(rules.size());
  for (const TOneAction& rule : rules) folded.push_back(FoldRule(rule));
  // Both lists change only once all folding is done, so an exception there leaves the old pair
  // matched.
  rules_ = std::move(rules);
  folded_ = std::move(folded);
}

std::string TAssistence::FindTarget(const THeaderLines& header) const {
  const TRuleFields fields = FoldFields(RuleFieldsOf(header));
  for (size_t i = 0; i < rules_.size(); ++i) {
    if (Matches(folded_[i], fields)) return rules_[i].TargetBox;
  }
  return {};
}

}  // namespace kestrel
