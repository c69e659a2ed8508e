#pragma once
// TInputDialog: one line of text asked for with a prompt, shown as typed or masked (a
// mailbox's decryption password, an address book's name).

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;

namespace kestrel::ui {

class TInputDialog final : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kMaxLength = 255;

  explicit TInputDialog(QWidget* parent = nullptr);

  // Shows `prompt`; true on OK. `text` (system character set) is what was typed, in both
  // cases; with `password` every character shows as "*".
  bool Ask(const QString& prompt, bool password, std::string& text);

  QLabel* L_prompt;
  QLineEdit* E_input;
};

}  // namespace kestrel::ui
