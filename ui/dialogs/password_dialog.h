#pragma once
// TPasswordDialog: asks for the password of one account ("account on host") when a session
// has none. The remember box keeps the password in the password store (the desktop
// keyring, or the scrambled settings key) for later runs; unticked, the password is kept
// only for the rest of this run. Each time it is shown the field is emptied and focused.

#include <QDialog>

#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrel::ui {

class TPasswordDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit TPasswordDialog(QWidget* parent = nullptr);

  // Shows the box for `address`; true on OK, with the typed password (system character
  // set) and the state of the remember box. Any other close means the user cancelled.
  bool Ask(const QString& address, std::string& password, bool& remember);

  QLabel* L_address;
  QLineEdit* E_password;
  QCheckBox* CB_pwd;
  QPushButton* BtnOK;
  QPushButton* BtnCancel;
};

}  // namespace kestrel::ui
