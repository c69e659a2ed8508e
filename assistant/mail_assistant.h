#pragma once
// The mail assistant: the ordered rules that file newly received mail, kept in the rule
// file "assist.dat" of the mail directory. The first enabled rule whose conditions all
// hold names the mailbox a new message is filed into.

#include <string>
#include <vector>

#include "assistant/filter_rule.h"
#include "message/header_fields.h"

namespace kestrel {

class TPrompt;
struct TFoldedRule;

class TMailAssistant {
 public:
  // Loads the rules of `path` (LoadRules).
  explicit TMailAssistant(std::string path);
  // The same, except that a rule file that cannot be read is shown through `prompt` and
  // the assistant starts with no rules, leaving the file as it is: mail still arrives,
  // into the inbox.
  TMailAssistant(std::string path, TPrompt& prompt);
  // Saves the rules when they were changed. A failure here cannot be reported, so the
  // owner calls SaveIfModified() first to see it.
  ~TMailAssistant();
  TMailAssistant(const TMailAssistant&) = delete;
  TMailAssistant& operator=(const TMailAssistant&) = delete;

  // Reads the rule file; a missing file is created holding no rules (EFileException
  // kWrite when it cannot be). A damaged file (shorter than its count says, a text too
  // long, larger than any rule file) raises EFileException kRead, leaving the list empty
  // and the file as it is for the user to keep.
  void LoadRules();
  // Replaces the rule file atomically with the present rules.
  void SaveRules();
  // SaveRules when modified; clears the modified flag once the file is written.
  void SaveIfModified();

  const std::vector<TFilterRule>& Rules() const { return rules_; }
  // The rule editor hands over its edited list (texts cut to kRuleTextWidth); the file
  // is written by SaveIfModified.
  void ReplaceRules(std::vector<TFilterRule> rules);
  bool Modified() const { return modified_; }
  const std::string& Path() const { return path_; }

  // The target mailbox of the first rule that matches `header` (the header lines of a
  // received message as they arrived; encoded words are decoded here), or an empty text:
  // file the message into the inbox. Whether that mailbox still exists is the caller's
  // question.
  std::string FindTarget(const THeaderLines& header) const;

 private:
  // Sets the rules and their folded conditions together.
  void SetRules(std::vector<TFilterRule> rules);

  std::string path_;
  std::vector<TFilterRule> rules_;
  std::vector<TFoldedRule> folded_;  // rules_[i] folded, for FindTarget
  bool modified_ = false;
};

}  // namespace kestrel
