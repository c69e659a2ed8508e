#pragma once
// TConnectionDialog: the editor of one further POP3 connection, opened by the options
// dialog to add or edit one. Name, server and account must not be empty (the first empty
// one is named in a warning and the dialog stays open); the password may be, and the
// user is then asked at each receive.

#include <QDialog>

#include "transfer/pop_connections.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace kestrel {
class TPrompt;
}

namespace kestrel::ui {

class TFileField;
class TSecurityFields;

class TConnectionDialog final : public QDialog {
  Q_OBJECT

 public:
  TConnectionDialog(TPrompt& prompt, QWidget* parent = nullptr);

  // The fields from `connection`; a new connection is shown enabled.
  void Show(const TOneConnection& connection);
  // The fields into `connection`, leaving its identifier file and section alone.
  void Take(TOneConnection& connection) const;

  QLineEdit* E_name;
  QLineEdit* E_pophost;
  QLineEdit* E_account;
  QLineEdit* E_password;
  TSecurityFields* security;
  TFileField* cafile;
  QCheckBox* CB_leaveit;
  QCheckBox* CB_Enabled;
  QPushButton* BtnOk;
  QPushButton* BtnCancel;

 private:
  void OkClicked();

  TPrompt& prompt_;
};

}  // namespace kestrel::ui
