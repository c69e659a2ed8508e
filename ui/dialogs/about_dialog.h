#pragma once
// TAboutDialog: the program's name, icon and version (from the build), and a word of thanks.

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kestrel::ui {

class TAboutDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutDialog(QWidget* parent = nullptr);

  QLabel* L_version;
  QLabel* L_author;
  QPlainTextEdit* Memo;
  QPushButton* BtnOK;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* icon_;
};

}  // namespace kestrel::ui
