#pragma once
// TNewPasswordDialog: the password that locks a mailbox, typed twice, masked. OK keeps the
// dialog open, with a warning, while the two entries differ or are empty.

#include <QDialog>

#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrel {
class TPrompt;
}  // namespace kestrel

namespace kestrel::ui {

class TNewPasswordDialog final : public QDialog {
  Q_OBJECT

 public:
  TNewPasswordDialog(TPrompt& prompt, QWidget* parent = nullptr);

  // The password (system character set) on OK; nullopt when cancelled.
  std::optional<std::string> Ask();

  QLabel* L_prompt;
  QLineEdit* Edit1;
  QLineEdit* Edit2;
  QPushButton* BtnOk;
  QPushButton* BtnCancel;

 private:
  void OkClicked();

  TPrompt& prompt_;
};

}  // namespace kestrel::ui
