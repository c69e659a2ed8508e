/*
 * Asks for a new password twice and gives it back only when both entries agree. Ask empties the
 * fields, runs the dialog and empties them again. In between, OK goes to OkClicked, the one place
 * in this class that accepts, so an accepted dialog means two equal entries that are not empty.
 */
#include "ui/dialogs/new_password_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/prompt.h"
#include "ui/dialogs/dialog_buttons.h"
#include "ui/dialogs/input_dialog.h"
#include "ui/shared/dialog_frame.h"
#include "ui/shared/text_convert.h"

namespace kestrel::ui {
namespace {

QLineEdit* MaskedEdit(const char* name, QLabel* label, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QLatin1String(name));
  edit->setEchoMode(QLineEdit::Password);
  // The same limit as in TInputDialog, which asks for the password at decryption, so that a
  // password set here also fits there.
  edit->setMaxLength(TInputDialog::kMaxLength);
  edit->setMinimumWidth(200);
  label->setBuddy(edit);
  return edit;
}

}  // namespace

TNewPasswordDialog::TNewPasswordDialog(TPrompt& prompt, QWidget* parent)
    : QDialog(parent), prompt_(prompt) {
  setObjectName(QStringLiteral("TDlg_password2"));
  setWindowTitle(QStringLiteral("Kestrel"));
  L_prompt = new QLabel(T(text::kPromptEnterMailboxEncryptionPassword), this);
  L_prompt->setObjectName(QStringLiteral("L_prompt"));
  auto* pass1 = new QLabel(T(text::kLabelEncryptionPassword), this);
  pass1->setObjectName(QStringLiteral("L_pass1"));
  auto* pass2 = new QLabel(T(text::kLabelConfirmPassword), this);
  pass2->setObjectName(QStringLiteral("L_pass2"));
  Edit1 = MaskedEdit("Edit1", pass1, this);
  Edit2 = MaskedEdit("Edit2", pass2, this);
  // OK must not be connected to accept here: the dialog would then close whatever the comparison
  // says.
  const TDialogButtons buttons = MakeOkCancel(*this, false);
  BtnOk = buttons.ok;
  BtnCancel = buttons.cancel;
  connect(BtnOk, &QPushButton::clicked, this, &TNewPasswordDialog::OkClicked);

  auto* grid = new QGridLayout(this);
  grid->addWidget(L_prompt, 0, 0, 1, 2);
  grid->addWidget(pass1, 1, 0);
  grid->addWidget(Edit1, 1, 1);
  grid->addWidget(pass2, 2, 0);
  grid->addWidget(Edit2, 2, 1);
  grid->addWidget(buttons.box, 3, 0, 1, 2);
}

void TNewPasswordDialog::OkClicked() {
  // After a warning the slot simply returns, so both entries stay as typed and can be corrected.
  const auto warn = [this](uint32_t textNumber) {
    prompt_.Ask(LoadText(textNumber), TMsgKind::kWarning, msgbtn::kOK);
  };
  // The difference is tested first, so the test for empty needs one field only: by then both hold
  // the same text. "abc" and nothing gives the warning about differing, nothing twice the one
  // about an empty password.
  if (Edit1->text() != Edit2->text()) {
    warn(text::kErrorTwoPasswordsDiffer);
  } else if (Edit1->text().isEmpty()) {
    warn(text::kErrorPasswordMustNotEmpty);
  } else {
    accept();
  }
}

std::optional<std::string> TNewPasswordDialog::Ask() {
  Edit1->clear();
  Edit2->clear();
  Edit1->setFocus();
  FixDialog(*this);
  const bool ok = exec() == QDialog::Accepted;
  std::optional<std::string> password;
  // Has to be read before the fields are cleared; on Cancel the optional stays empty.
  if (ok) password = FromQt(Edit1->text());
  Edit1->clear();
  Edit2->clear();
  return password;
}

}  // namespace kestrel::ui
