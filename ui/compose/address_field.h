#pragma once
// A recipient field of the compose window: several lines of recipients, one line high at
// first. Enter asks the window to grow it (once); while a recipient is typed, the
// nicknames and addresses of the address books that begin with it are offered in a list
// below the caret, and the one chosen replaces what was typed.

#include <QPlainTextEdit>

#include <functional>
#include <string>
#include <vector>

class QCompleter;
class QStringListModel;

namespace kestrel {
struct TCompletion;
}

namespace kestrel::ui {

class TAddressField final : public QPlainTextEdit {
  Q_OBJECT
 public:
  // The most suggestions shown at once.
  static constexpr size_t kMaxSuggestions = 50;

  explicit TAddressField(const char* name, QWidget* parent = nullptr);

  // The suggestions for a typed beginning; unset, nothing is offered.
  std::function<std::vector<TCompletion>(const std::string& typed)> Complete;

  // The lines that hold text, in the system set.
  std::vector<std::string> Lines() const;
  void AppendLines(const std::vector<std::string>& lines);
  int LineCount() const;
  // The recipient entry around the caret (ItemAtPosition), in the system set.
  std::string EntryAtCaret() const;
  QCompleter* Completer() const { return completer_; }

 signals:
  // Enter was typed: the window grows the field if it is still one line high.
  void GrowRequested();
  void EntryDoubleClicked();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  // The text from the last comma or line start up to the caret.
  QString TypedEntry() const;
  void Suggest();
  void TakeSuggestion(const QString& shown);

  QCompleter* completer_;
  QStringListModel* suggestions_;
  std::vector<std::string> entries_;  // what each shown suggestion puts into the field
};

}  // namespace kestrel::ui
