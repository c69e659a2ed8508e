#pragma once
// The preview under the message list: the sender, the recipients and the subject above the
// text of the previewed message, and a paper clip when it has attachments. It shows what
// it is given; the mailbox window decides what and when.

#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace kestrel::ui {

struct TPreviewText {
  QString from, to, subject, body;
  bool attachments = false;
};

class TPreviewPane : public QWidget {
  Q_OBJECT
 public:
  explicit TPreviewPane(QWidget* parent = nullptr);

  // Shows the header fields; with `withBody` also the text.
  void Show(const TPreviewText& text, bool withBody);
  void ClearPreview();
  bool HasText() const;
  void SetHeaderShown(bool shown);
  void SetWordwrap(bool wrap);
  void SetTextFont(const QFont& font);
  QPlainTextEdit* Memo() const { return memo_; }

 private:
  QWidget* headPanel_;
  QLabel* from_;
  QLabel* to_;
  QLabel* subject_;
  QLabel* attach_;
  QPlainTextEdit* memo_;
};

}  // namespace kestrel::ui
