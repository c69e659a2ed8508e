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
  rules_.clear();
  const std::optional<std::string> bytes = ReadFileBytes(path_, kMaxAssistFileBytes);
  if (!bytes) {
    SaveRules();
    return;
  }
  rules_ = ParseRules(*bytes, path_);
}

void TAssistence::SaveRules() { WriteFileAtomically(path_, FormatRules(rules_)); }

void TAssistence::SaveIfModified() {
  if (!modified_) return;
  SaveRules();
  modified_ = false;
}

void TAssistence::ReplaceRules(std::vector<TOneAction> rules) {
  rules_ = std::move(rules);
  for (TOneAction& rule : rules_) rule.CutToWidths();
  modified_ = true;
}

std::string TAssistence::FindTarget(const THeaderLines& header) const {
  const TRuleFields fields = RuleFieldsOf(header);
  for (const TOneAction& rule : rules_) {
    if (Matches(rule, fields)) return rule.TargetBox;
  }
  return {};
}

}  // namespace kestrel
