/*
 * Edits recipients as lines of text and offers completions for the entry before the caret. Each
 * change of the text while the field has focus runs Suggest, which asks Complete and fills the
 * popup's list and entries_ side by side; choosing a line runs TakeSuggestion, which finds the
 * matching entry by its row. The two lists must therefore be rebuilt together.
 */
#include "ui/compose/address_field.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStringListModel>
#include <QTextBlock>

#include "addressbook/address_completion.h"
#include "message/header_fields.h"
#include "text/text_bytes.h"
#include "ui/shared/text_convert.h"

namespace kestrel::ui {

TAddressField::TAddressField(const char* name, QWidget* parent)
    : QPlainTextEdit(parent),
      completer_(new QCompleter(this)),
      suggestions_(new QStringListModel(this)) {
  setObjectName(QString::fromLatin1(name));
  setTabChangesFocus(true);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  completer_->setModel(suggestions_);
  completer_->setWidget(this);
  // Complete has already picked what fits, so the completer must show the list as it is and not
  // filter it again.
  completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
  completer_->popup()->setObjectName(QString::fromLatin1(name) + QStringLiteral("_suggestions"));
  connect(completer_, qOverload<const QString&>(&QCompleter::activated), this,
          &TAddressField::TakeSuggestion);
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    // Text set by the program while the focus is elsewhere opens no list.
    if (hasFocus()) Suggest();
  });
}

std::vector<std::string> TAddressField::Lines() const {
  std::vector<std::string> lines;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    const std::string line = FromQt(block.text());
    // Blank lines are left out, but a line that is kept keeps its own leading and trailing blanks.
    if (!TrimBlanks(line).empty()) lines.push_back(line);
  }
  return lines;
}

void TAddressField::AppendLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    // Empty strings ahead of the first text leave no line: after {"", "x"} the field holds just
    // "x".
    if (document()->isEmpty()) {
      setPlainText(ToQt(line));
    } else {
      appendPlainText(ToQt(line));
    }
  }
}

int TAddressField::LineCount() const { return static_cast<int>(Lines().size()); }

std::string TAddressField::EntryAtCaret() const {
  const QString text = toPlainText();
  const int caret = textCursor().position();
  // Positions of the system set's bytes, line breaks as CR.
  std::string bytes = FromQt(text.left(caret));
  const size_t at = bytes.size();
  bytes += FromQt(text.mid(caret));
  for (char& c : bytes) c = c == '\n' ? '\r' : c;
  return ItemAtPosition(bytes, at);
}

void TAddressField::keyPressEvent(QKeyEvent* event) {
  if (completer_->popup()->isVisible()) {
    switch (event->key()) {
      case Qt::Key_Enter:
      case Qt::Key_Return:
      case Qt::Key_Escape:
      case Qt::Key_Tab:
        // An ignored key goes on to the completer. Handled here, Enter would break the line and
        // ask the window to grow the field.
        event->ignore();  // the list takes them
        return;
      default: break;
    }
  }
  QPlainTextEdit::keyPressEvent(event);
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) emit GrowRequested();
}

void TAddressField::mouseDoubleClickEvent(QMouseEvent* event) {
  // The base class first places the caret where the click was, and EntryAtCaret depends on that.
  QPlainTextEdit::mouseDoubleClickEvent(event);
  if (!toPlainText().trimmed().isEmpty()) emit EntryDoubleClicked();
}

QString TAddressField::TypedEntry() const {
  const QString line = textCursor().block().text().left(textCursor().positionInBlock());
  // Without a comma lastIndexOf gives -1 and the whole part before the caret is taken; "x, jo"
  // gives "jo".
  return line.mid(line.lastIndexOf(QLatin1Char(',')) + 1).trimmed();
}

void TAddressField::Suggest() {
  const QString typed = TypedEntry();
  entries_.clear();
  QStringList shown;
  if (Complete && !typed.isEmpty()) {
    for (const TCompletion& completion : Complete(FromQt(typed))) {
      entries_.push_back(completion.entry);
      shown << (completion.nickname.empty()
                    ? ToQt(completion.address)
                    : ToQt(completion.nickname) + QStringLiteral(" <") + ToQt(completion.address) +
                          QStringLiteral(">"));
    }
  }
  suggestions_->setStringList(shown);
  if (shown.isEmpty()) {
    completer_->popup()->hide();
    return;
  }
  QRect place = cursorRect();
  place.setWidth(std::max(width() / 2, completer_->popup()->sizeHintForColumn(0) + 24));
  completer_->complete(place);
  // With the first row current, Enter takes it without any arrow key.
  completer_->popup()->setCurrentIndex(suggestions_->index(0));
}

void TAddressField::TakeSuggestion(const QString& shown) {
  const int row = static_cast<int>(suggestions_->stringList().indexOf(shown));
  if (row < 0 || static_cast<size_t>(row) >= entries_.size()) return;
  // Copied before the text changes: insertText fires textChanged, and Suggest may then rebuild
  // entries_ and open the list again, which is also why the list is hidden last.
  const QString entry = ToQt(entries_[static_cast<size_t>(row)]);
  QTextCursor cursor = textCursor();
  const QString before = cursor.block().text().left(cursor.positionInBlock());
  // Counts from behind the last comma: "x, jo" has 5 characters and its comma at 1, so 5 - 1 - 1 =
  // 3 are replaced, the blank included, which is put back below.
  const int typedLength = static_cast<int>(before.size() - before.lastIndexOf(QLatin1Char(',')) - 1);
  cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, typedLength);
  const bool afterComma = before.contains(QLatin1Char(','));
  cursor.insertText(afterComma ? QStringLiteral(" ") + entry : entry);
  setTextCursor(cursor);
  completer_->popup()->hide();
}

}  // namespace kestrel::ui
