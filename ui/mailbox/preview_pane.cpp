#include "ui/mailbox/preview_pane.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "ui/mailbox/mailbox_pictures.h"
#include "ui/shared/text_convert.h"
#include "resources/text_ids.h"

namespace kestrel::ui {
namespace {

QLabel* Caption(uint32_t caption, const QString& name, QWidget* parent) {
  auto* label = new QLabel(T(caption) + QStringLiteral(":"), parent);
  label->setObjectName(name);
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  return label;
}

// Makes a field that displays message data, hence plain text: markup in a subject appears as typed
// characters. The Ignored width policy keeps a long address from widening the pane; the field gets
// its width from the grid's column stretch instead.
QLabel* Value(const QString& name, QLabel* buddy, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  buddy->setBuddy(label);
  return label;
}

}  // namespace

TPreviewPane::TPreviewPane(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("BottomPanel"));
  headPanel_ = new QWidget(this);
  headPanel_->setObjectName(QStringLiteral("HeadPanel"));
  auto* grid = new QGridLayout(headPanel_);
  grid->setContentsMargins(4, 2, 4, 2);
  grid->setVerticalSpacing(1);
  QLabel* lFrom = Caption(text::kLabelSender, QStringLiteral("L_from"), headPanel_);
  QLabel* lTo = Caption(text::kLabelRecipient, QStringLiteral("L_receiver"), headPanel_);
  QLabel* lSubject = Caption(text::kLabelSubject, QStringLiteral("L_subject"), headPanel_);
  from_ = Value(QStringLiteral("E_from"), lFrom, headPanel_);
  to_ = Value(QStringLiteral("E_receiver"), lTo, headPanel_);
  subject_ = Value(QStringLiteral("E_subject"), lSubject, headPanel_);
  attach_ = new QLabel(headPanel_);
  attach_->setObjectName(QStringLiteral("Img_attach"));
  attach_->setPixmap(MailboxPicture(TPicture::kAttach).pixmap(24, 24));
  attach_->setAccessibleName(T(text::kLabelAttachment));
  attach_->setToolTip(T(text::kLabelAttachment));
  attach_->hide();
  // Sender and recipients share the first line, the subject has the second.
  grid->addWidget(lFrom, 0, 0);
  grid->addWidget(from_, 0, 1);
  grid->addWidget(lTo, 0, 2);
  grid->addWidget(to_, 0, 3);
  grid->addWidget(attach_, 0, 4, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
  grid->addWidget(lSubject, 1, 0);
  grid->addWidget(subject_, 1, 1, 1, 3);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);

  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName(QStringLiteral("ContentMemo"));
  memo_->setReadOnly(true);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(headPanel_);
  layout->addWidget(memo_, 1);
}

// With withBody false the memo keeps the text it already had, so the caller must ask for the body
// whenever the previewed message changes.
void TPreviewPane::Show(const TPreviewText& text, bool withBody) {
  from_->setText(text.from);
  to_->setText(text.to);
  subject_->setText(text.subject);
  attach_->setVisible(text.attachments);
  if (withBody) memo_->setPlainText(text.body);
}

void TPreviewPane::ClearPreview() { Show({}, true); }

// Looks at the memo alone: a filled header over an empty body still gives false.
bool TPreviewPane::HasText() const { return !memo_->document()->isEmpty(); }

void TPreviewPane::SetHeaderShown(bool shown) { headPanel_->setVisible(shown); }

void TPreviewPane::SetWordwrap(bool wrap) {
  memo_->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TPreviewPane::SetTextFont(const QFont& font) { memo_->setFont(font); }

}  // namespace kestrel::ui
