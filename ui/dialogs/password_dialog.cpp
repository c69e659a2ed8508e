/*
 * Asks for an account's password and whether to remember it. The constructor builds the window
 * once; Ask then names the account, runs the window and empties the password field before and
 * after. The remember box is not reset, so an instance used again opens with the last choice.
 */
#include "ui/dialogs/password_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/dialogs/dialog_buttons.h"
#include "ui/shared/dialog_frame.h"
#include "ui/shared/text_convert.h"
#include "resources/text_ids.h"

// The pictures of a static library are registered by hand.
static void InitDialogPictures() { Q_INIT_RESOURCE(dialogs); }

namespace kestrel::ui {

namespace {
// Counts the UTF-16 units in the field, not the bytes after conversion.
constexpr int kMaxPasswordLength = 255;
}  // namespace

TPasswordDialog::TPasswordDialog(QWidget* parent) : QDialog(parent) {
  // Has to come before the picture is loaded, because the ":/" path finds nothing until the
  // resource is registered. The call has its own function outside the namespace, as
  // Q_INIT_RESOURCE can't be used inside one.
  InitDialogPictures();
  setObjectName(QStringLiteral("TDlg_password"));
  setWindowTitle(T(text::kTitlePassword));
  auto* key = new QLabel(this);
  key->setObjectName(QStringLiteral("IC_KEY"));
  key->setPixmap(SvgPicture(QStringLiteral(":/kestrel/dialogs/key.svg"), {32, 32}, *this));
  auto* prompt = new QLabel(T(text::kPromptEnterMailboxPassword), this);
  prompt->setObjectName(QStringLiteral("L_sPassword"));
  L_address = new QLabel(this);
  L_address->setObjectName(QStringLiteral("L_address"));
  // Shown literally, even if the address has characters such as "<" in it.
  L_address->setTextFormat(Qt::PlainText);
  E_password = new QLineEdit(this);
  E_password->setObjectName(QStringLiteral("E_password"));
  E_password->setEchoMode(QLineEdit::Password);
  E_password->setMaxLength(kMaxPasswordLength);
  E_password->setMinimumWidth(220);
  prompt->setBuddy(E_password);
  CB_pwd = new QCheckBox(T(text::kCheckRememberPassword).trimmed(), this);
  CB_pwd->setObjectName(QStringLiteral("CB_pwd"));
  const TDialogButtons buttons = MakeOkCancel(*this);
  BtnOK = buttons.ok;
  BtnCancel = buttons.cancel;

  auto* grid = new QGridLayout(this);
  // The key spans the first three rows, beside the address, the prompt and the field.
  grid->addWidget(key, 0, 0, 3, 1, Qt::AlignTop);
  grid->addWidget(L_address, 0, 1);
  grid->addWidget(prompt, 1, 1);
  grid->addWidget(E_password, 2, 1);
  grid->addWidget(CB_pwd, 3, 1);
  grid->addWidget(buttons.box, 4, 0, 1, 2);
  FixDialog(*this);
}

bool TPasswordDialog::Ask(const QString& address, std::string& password, bool& remember) {
  L_address->setText(address);
  E_password->clear();
  E_password->setFocus();
  // Done again after the constructor's call, because the address has changed since.
  FixDialog(*this);
  const bool ok = exec() == QDialog::Accepted;
  // On Cancel both of the caller's variables keep their values.
  if (ok) {
    password = FromQt(E_password->text());
    remember = CB_pwd->isChecked();
  }
  E_password->clear();
  return ok;
}

}  // namespace kestrel::ui
