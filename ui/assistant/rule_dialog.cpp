/*
 * Edits one filter rule: four conditions on the mail's headers and the box to move the mail to.
 * The constructor builds the widgets and fills the box list once; Edit loads a rule into them,
 * runs the dialog and writes the result back on OK. In between, each change to a field or to the
 * box calls UpdateOk, which collects the fields with Entered and enables OK only for a complete
 * rule.
 */
#include "ui/assistant/rule_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/box_registry.h"
#include "assistant/filter_rule.h"
#include "resources/text_ids.h"
#include "text/text_bytes.h"
#include "ui/dialogs/dialog_buttons.h"
#include "ui/shared/dialog_frame.h"
#include "ui/shared/text_convert.h"

namespace kestrel::ui {
namespace {

// The entry is made without a parent; adding it to the form hands it to the group box that owns
// the layout.
QLineEdit* ConditionEntry(QFormLayout& form, uint32_t label, const char* name) {
  auto* entry = new QLineEdit;
  entry->setObjectName(QLatin1String(name));
  entry->setMinimumWidth(260);
  const QString caption = T(label) + QStringLiteral(":");
  entry->setAccessibleName(caption);
  form.addRow(caption, entry);
  return entry;
}

}  // namespace

TRuleDialog::TRuleDialog(const TBoxRegistry& registry, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TDlg_assiedit"));
  setWindowTitle(T(text::kTitleEditAction));
  P_when = new QLabel(T(text::kLabelWhenNewMailArrives), this);
  P_when->setObjectName(QStringLiteral("P_when"));

  GroupBox1 = new QGroupBox(T(text::kLabelIfTheseConditionsHold), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  auto* conditions = new QFormLayout(GroupBox1);
  E_from = ConditionEntry(*conditions, text::kLabelSender, "E_from");
  E_to = ConditionEntry(*conditions, text::kLabelRecipient, "E_to");
  E_cc = ConditionEntry(*conditions, text::kLabelCarbonCopy, "E_cc");
  E_subject = ConditionEntry(*conditions, text::kLabelSubject, "E_subject");

  GroupBox2 = new QGroupBox(T(text::kLabelThenPerformAction), this);
  GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
  auto* action = new QHBoxLayout(GroupBox2);
  auto* L_action = new QLabel(T(text::kActionMove), GroupBox2);
  L_action->setObjectName(QStringLiteral("L_action"));
  CB_action = new QComboBox(GroupBox2);
  CB_action->setObjectName(QStringLiteral("CB_action"));
  L_action->setBuddy(CB_action);
  action->addWidget(L_action);
  action->addWidget(CB_action, 1);
  // The inbox and the outbox are never targets: mail is filed there by the run itself.
  TBoxList boxes;
  registry.BuildBoxList(boxes);
  for (const auto& box : boxes) {
    if (box->Kind() == boxkind::kTrash || box->Kind() == boxkind::kUser) {
      // Besides the shown text, each item carries the box name's own bytes, so the name is read
      // back and compared without a conversion through Qt's text.
      CB_action->addItem(ToQt(box->Name()), QByteArray::fromStdString(box->Name()));
    }
  }

  const TDialogButtons buttons = MakeOkCancel(*this);
  BtnOK = buttons.ok;
  BtnCancel = buttons.cancel;

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(P_when);
  layout->addWidget(GroupBox1);
  layout->addWidget(GroupBox2);
  layout->addWidget(buttons.box);

  // The signals are connected only after the combo box is filled: adding its first item changes
  // the current index and would already call UpdateOk.
  for (QLineEdit* entry : {E_from, E_to, E_cc, E_subject}) {
    connect(entry, &QLineEdit::textChanged, this, &TRuleDialog::UpdateOk);
  }
  connect(CB_action, &QComboBox::currentIndexChanged, this, &TRuleDialog::UpdateOk);
}

TFilterRule TRuleDialog::Entered() const {
  TFilterRule rule;
  rule.FromCond = FromQt(E_from->text());
  rule.ToCond = FromQt(E_to->text());
  rule.CcCond = FromQt(E_cc->text());
  rule.SubjectCond = FromQt(E_subject->text());
  // With no box selected the item data is invalid and the target becomes an empty string.
  rule.TargetBox = CB_action->currentData().toByteArray().toStdString();
  return rule;
}

void TRuleDialog::UpdateOk() { BtnOK->setEnabled(IsCompleteRule(Entered())); }

bool TRuleDialog::Edit(TFilterRule& rule, bool isNew) {
  E_from->setText(ToQt(rule.FromCond));
  E_to->setText(ToQt(rule.ToCond));
  E_cc->setText(ToQt(rule.CcCond));
  E_subject->setText(ToQt(rule.SubjectCond));
  // A new rule starts on the first box, if there is one. An existing rule starts at -1, so a
  // target that is no longer listed shows as no selection instead of silently turning into another
  // box.
  int target = isNew && CB_action->count() > 0 ? 0 : -1;
  for (int index = 0; !isNew && index < CB_action->count(); ++index) {
    if (EqualsNoCase(CB_action->itemData(index).toByteArray().toStdString(),
                              rule.TargetBox)) {
      target = index;
      break;
    }
  }
  CB_action->setCurrentIndex(target);
  // Called directly because the signals fire only on a real change: loading empty conditions into
  // empty fields would leave the OK button's state as it was.
  UpdateOk();
  E_from->setFocus();
  FixDialog(*this);
  if (exec() != QDialog::Accepted) return false;
  const TFilterRule entered = Entered();
  // The fields are copied one by one so that anything else the caller's rule holds stays as it
  // was; on Cancel nothing is copied.
  rule.FromCond = entered.FromCond;
  rule.ToCond = entered.ToCond;
  rule.CcCond = entered.CcCond;
  rule.SubjectCond = entered.SubjectCond;
  rule.TargetBox = entered.TargetBox;
  return true;
}

}  // namespace kestrel::ui
