#pragma once
// The controls of a connection's protection, shared by the options dialog and the
// connection editor: the security (TLS, STARTTLS, none) with the plain warning that
// without it the password crosses the network in the clear, the port (0: the security's
// usual one), and a file field with its browse button for an extra CA file.

#include <QWidget>

#include "transfer/connection_security.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace kestrel::ui {

class TSecurityFields final : public QWidget {
  Q_OBJECT

 public:
  // Object names start with `prefix` ("POP3", "SMTP"), so tests and screen readers tell the
  // two rows of a page apart.
  TSecurityFields(const QString& prefix, QWidget* parent);

  void Show(TConnectionSecurity security, uint16_t port);
  TConnectionSecurity Security() const;
  uint16_t Port() const;

  QComboBox* CB_security;
  QSpinBox* E_port;
  QLabel* L_clear;  // the warning, shown while "none" is chosen

 private:
  void SecurityChanged();
};

// A file name field and its browse button (text 624) in one row; the button offers the
// files of `filter` (a table text).
class TFileField final : public QWidget {
  Q_OBJECT

 public:
  TFileField(const char* name, uint32_t filter, QWidget* parent);

  QLineEdit* E_file;
  QPushButton* Btn_browse;

 private:
  uint32_t filter_;
};

}  // namespace kestrel::ui
