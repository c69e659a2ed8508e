#pragma once
// The find dialog: one instance kept for the run, so that its text and its two choices
// (headers only, match case) stay between uses. "Find next" closes it with OK and is
// enabled only while the text is not empty.

#include <QDialog>

#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace kestrel::ui {

class TFindDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TFindDialog(QWidget* parent = nullptr);

  // The text as system bytes, and the two choices.
  std::string Text() const;
  bool HeadersOnly() const;
  bool MatchCase() const;

 private:
  QLineEdit* E_find;
  QCheckBox* CBonlyhead;
  QCheckBox* CBcasesense;
  QPushButton* BtnFindNext;
};

}  // namespace kestrel::ui
