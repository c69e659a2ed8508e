#pragma once
// The raw source of one stored message: its header, or the whole message, as it lies in
// the box file, and "save as" of the whole message byte for byte. A text too large for
// the view is shown as far as it goes, with a notice.

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace kestrel {
class TMessageSource;
class TPrompt;
}  // namespace kestrel

namespace kestrel::ui {

class TSourceDialog final : public QDialog {
  Q_OBJECT
 public:
  // The view holds at most this much text.
  static constexpr size_t kMaxShownBytes = 8'000'000;

  // Message `number` of the mailbox at `basePath`; raises what TMessageSource raises.
  TSourceDialog(const std::string& basePath, int32_t number, TPrompt& prompt,
                QWidget* parent = nullptr);
  ~TSourceDialog() override;

  // The header view (true) or the whole message.
  void ShowLines(bool headerOnly);
  void SaveAs();

  // The save dialog, replaced by the tests: the chosen file, or empty.
  std::function<QString()> ChooseSaveFile;
  QPlainTextEdit* Memo() const { return Memo_; }

 private:
  std::unique_ptr<TMessageSource> source_;
  TPrompt& prompt_;
  QLabel* L_label;
  QToolButton* SB_head;
  QToolButton* SB_all;
  QPlainTextEdit* Memo_;
  QPushButton* BtnSaveAs;
  QPushButton* BtnClose;
};

}  // namespace kestrel::ui
