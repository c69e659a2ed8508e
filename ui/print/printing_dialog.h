#pragma once
// The small window that stands while messages print: which printer, which page, and
// Cancel, which ends the job once the current line is printed.

#include <QDialog>

class QLabel;
class QPushButton;

namespace kestrel::ui {

class TPrintingDialog final : public QDialog {
  Q_OBJECT
 public:
  explicit TPrintingDialog(const QString& printerName, QWidget* parent = nullptr);

  void SetPage(int page);
  bool Cancelled() const { return cancelled_; }
  QPushButton* CancelButton() const { return BtnCancel; }

 protected:
  void reject() override;  // Esc and the close button cancel too

 private:
  QLabel* L_page;
  QPushButton* BtnCancel;
  bool cancelled_ = false;
};

}  // namespace kestrel::ui
