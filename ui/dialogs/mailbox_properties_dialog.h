#pragma once
// TMailboxPropertiesDialog: a mailbox's name, creation date, message count, size and
// waste, with compress and check. It shows what the core measures and runs the core's
// commands; a failure is shown through the prompt and the dialog stays.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace kestrel {
class TBoxObject;
class TPrompt;
class TPump;
}  // namespace kestrel

namespace kestrel::ui {

class TMailboxPropertiesDialog final : public QDialog {
  Q_OBJECT

 public:
  // `box` outlives the dialog.
  TMailboxPropertiesDialog(TBoxObject& box, TPrompt& prompt, TPump& pump,
                           QWidget* parent = nullptr);

  QLineEdit* E_name;
  QLineEdit* E_create;
  QLineEdit* E_totalrec;
  QLineEdit* E_fullsize;
  QLineEdit* E_freesize;
  QLineEdit* E_error;
  QPushButton* Btn_Compress;
  QPushButton* BtnCheck;
  QPushButton* BtnOk;

 private:
  void Fill();
  void CompressClicked();
  void CheckClicked();

  TBoxObject& box_;
  TPrompt& prompt_;
  TPump& pump_;
};

}  // namespace kestrel::ui
