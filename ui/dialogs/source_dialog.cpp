/*
 * Shows the stored text of one message and saves it to a file. The constructor opens the message
 * and ends by showing its header; ShowLines fills the view from that source, for the header or for
 * everything. SaveAs writes from the source too and not from the view, so a text cut short on
 * screen doesn't shorten the file. Both run through RunCommand with the caller's prompt.
 */
#include "ui/dialogs/source_dialog.h"

#include <QButtonGroup>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/message_source.h"
#include "resources/text_ids.h"
#include "settings/prompt.h"
#include "ui/shared/command_runner.h"
#include "ui/shared/dialog_frame.h"
#include "ui/shared/text_convert.h"

namespace kestrel::ui {
namespace {

QToolButton* Toggle(uint32_t text, const char* name, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(T(text));
  button->setCheckable(true);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  return button;
}

}  // namespace

// The source is made before any widget; if that throws, the exception leaves the constructor and
// there is no dialog.
TSourceDialog::TSourceDialog(const std::string& basePath, int32_t number, TPrompt& prompt,
                             QWidget* parent)
    : QDialog(parent), source_(std::make_unique<TMessageSource>(basePath, number)), prompt_(prompt) {
  setObjectName(QStringLiteral("TDlg_viewsource"));
  setWindowTitle(T(text::kTitleRawMessage));
  L_label = new QLabel(this);
  L_label->setObjectName(QStringLiteral("L_label"));
  SB_head = Toggle(text::kButtonHeaders, "SB_head", this);
  SB_all = Toggle(text::kButtonAll, "SB_all", this);
  auto* group = new QButtonGroup(this);
  // Keeps one of the two pressed: a click on the pressed button doesn't release it.
  group->setExclusive(true);
  group->addButton(SB_head);
  group->addButton(SB_all);
  SB_head->setChecked(true);
  Memo_ = new QPlainTextEdit(this);
  Memo_->setObjectName(QStringLiteral("Memo"));
  Memo_->setReadOnly(true);
  // A line in the view is a line of the message, however long, which is why there is a horizontal
  // scroll bar.
  Memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  L_label->setBuddy(Memo_);
  BtnSaveAs = new QPushButton(T(text::kButtonSaveAs), this);
  BtnSaveAs->setObjectName(QStringLiteral("BtnSaveAs"));
  BtnClose = new QPushButton(T(text::kButtonClose), this);
  BtnClose->setObjectName(QStringLiteral("BtnClose"));
  BtnClose->setDefault(true);

  auto* top = new QHBoxLayout;
  top->addWidget(L_label, 1);
  top->addWidget(SB_head);
  top->addWidget(SB_all);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(BtnSaveAs);
  bottom->addWidget(BtnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(Memo_, 1);
  layout->addLayout(bottom);

  // The signal is clicked and not toggled, because setChecked raises toggled: ShowLines sets the
  // buttons itself and would be called again from within.
  connect(SB_head, &QToolButton::clicked, this, [this] { ShowLines(true); });
  connect(SB_all, &QToolButton::clicked, this, [this] { ShowLines(false); });
  connect(BtnSaveAs, &QPushButton::clicked, this, &TSourceDialog::SaveAs);
  connect(BtnClose, &QPushButton::clicked, this, &QDialog::accept);
  ChooseSaveFile = [this] {
    // Lives until the name is returned, so for as long as the file dialog is open.
    TArrowCursor arrow;
    return QFileDialog::getSaveFileName(
        this, T(text::kButtonSaveAs), QString(),
        T(text::kFilterTextFiles) + QStringLiteral(";;") + T(text::kFilterAllFiles));
  };
  resize(600, 420);
  ShowLines(true);
}

// Defined here, where TMessageSource is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
TSourceDialog::~TSourceDialog() = default;

void TSourceDialog::ShowLines(bool headerOnly) {
  // Needed for calls that don't come from a click. An exclusive group doesn't let its pressed
  // button be released directly, so on a change to the whole message it is the second call that
  // moves the mark.
  SB_head->setChecked(headerOnly);
  SB_all->setChecked(!headerOnly);
  L_label->setText(T(headerOnly ? text::kLabelHeaderInformation : text::kLabelRawMessageText));
  // Emptied first, so that a failed read doesn't leave the other view's text under the new label.
  Memo_->clear();
  RunCommand(prompt_, [&] {
    std::vector<std::string> lines;
    bool whole = false;
    {
      // Ends with this block, before the notice below waits for the user.
      THourglass hourglass;
      whole = source_->ReadLines(headerOnly, kMaxShownBytes, lines);
      std::string text;
      for (const std::string& line : lines) (text += line) += '\n';
      // The loop ends each line with a newline, so "a" and "b" give "a\nb\n"; dropping the last
      // one keeps an extra empty line out of the view. With no lines the text is empty, and
      // pop_back must not be called on it.
      if (!text.empty()) text.pop_back();
      Memo_->setPlainText(ToQt(text));
    }
    if (!whole)
      prompt_.Ask(LoadText(text::kNoticeMessageTooBigShowFull), TMsgKind::kError, msgbtn::kOK);
  });
}

void TSourceDialog::SaveAs() {
  RunCommand(prompt_, [&] {
    const QString file = ChooseSaveFile();
    // An empty name means that the choice was cancelled, and nothing is written.
    if (file.isEmpty()) return;
    THourglass hourglass;
    // File names take Qt's encoding for the file system, not the FromQt conversion.
    source_->SaveAs(QFile::encodeName(file).toStdString());
  });
}

}  // namespace kestrel::ui
