#pragma once
// TRuleDialog: the editor of one assistant rule. Four conditions (sender, recipient, copy,
// subject) and the mailbox the message goes to, chosen among the trash box and the user
// mailboxes; OK is enabled only while the rule has some condition and a target.

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrel {
class TBoxRegistry;
struct TFilterRule;
}  // namespace kestrel

namespace kestrel::ui {

class TRuleDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit TRuleDialog(const TBoxRegistry& registry, QWidget* parent = nullptr);

  // Opens the editor on `rule`: empty for a new rule, whose target is the first mailbox
  // offered; an existing rule's target is selected when it is still offered (letter case
  // aside), none otherwise. On OK the four conditions and the target are stored back and
  // true returned; the rule's other fields stay as they were.
  bool Edit(TFilterRule& rule, bool isNew);

  QLabel* P_when;
  QGroupBox* GroupBox1;
  QLineEdit* E_from;
  QLineEdit* E_to;
  QLineEdit* E_cc;
  QLineEdit* E_subject;
  QGroupBox* GroupBox2;
  QComboBox* CB_action;
  QPushButton* BtnOK;
  QPushButton* BtnCancel;

 private:
  // The texts of the controls as a rule (system character set).
  TFilterRule Entered() const;
  void UpdateOk();
};

}  // namespace kestrel::ui
