/*
 * Lays out the find dialog and reads its fields back; it does no searching itself. Both ways out,
 * accept and reject, only close the window, and the three getters read the widgets directly, so
 * they still answer after the dialog has closed.
 */
#include "ui/dialogs/find_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/shared/text_convert.h"
#include "resources/text_ids.h"

namespace kestrel::ui {

TFindDialog::TFindDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TDlg_find"));
  setWindowTitle(T(text::kTitleFindMail));
  auto* label = new QLabel(T(text::kLabelFind), this);
  E_find = new QLineEdit(this);
  E_find->setObjectName(QStringLiteral("E_find"));
  label->setBuddy(E_find);
  auto* options = new QGroupBox(T(text::kGroupOptions), this);
  CBonlyhead = new QCheckBox(T(text::kCheckSearchHeadersOnly), options);
  CBonlyhead->setObjectName(QStringLiteral("CBonlyhead"));
  CBcasesense = new QCheckBox(T(text::kCheckCaseSensitive), options);
  CBcasesense->setObjectName(QStringLiteral("CBcasesense"));
  auto* optionLayout = new QVBoxLayout(options);
  optionLayout->addWidget(CBonlyhead);
  optionLayout->addWidget(CBcasesense);

  auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
  BtnFindNext = buttons->addButton(T(text::kButtonFindNext), QDialogButtonBox::AcceptRole);
  BtnFindNext->setObjectName(QStringLiteral("BtnFindNext"));
  BtnFindNext->setDefault(true);
  // The field starts empty and textChanged fires only on a change, so the starting state has to be
  // set by hand.
  BtnFindNext->setEnabled(false);
  QPushButton* cancel = buttons->addButton(T(text::kButtonCancel), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("BtnCancel"));
  // The button box turns roles into signals: the AcceptRole button raises accepted and the
  // RejectRole one rejected, so the buttons need no connections of their own.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Only a wholly empty text disables the button; a single space counts as text.
  connect(E_find, &QLineEdit::textChanged, this,
          [this](const QString& text) { BtnFindNext->setEnabled(!text.isEmpty()); });

  auto* findRow = new QHBoxLayout;
  findRow->addWidget(label);
  findRow->addWidget(E_find, 1);
  auto* left = new QVBoxLayout;
  left->addLayout(findRow);
  left->addWidget(options);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 1);
  layout->addWidget(buttons);
  // The window follows the size hint of its layout, so the user can't resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

std::string TFindDialog::Text() const { return FromQt(E_find->text()); }
bool TFindDialog::HeadersOnly() const { return CBonlyhead->isChecked(); }
bool TFindDialog::MatchCase() const { return CBcasesense->isChecked(); }

}  // namespace kestrel::ui
