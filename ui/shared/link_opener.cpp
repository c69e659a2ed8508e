/*
 * Turns mouse events on a text control's viewport into link handling. The event filter asks
 * LinkAt() what lies under the mouse, sets the cursor from the answer and, on a double click,
 * hands the link to OpenLink(). That picks a program through ProgramFor(), which may ask the user,
 * and starts it through the replaceable Start hook. A newly chosen program is stored after it has
 * started without an error.
 */
#include "ui/shared/link_opener.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextLayout>

#include <cerrno>

#include "message/text_links.h"
#include "resources/text_ids.h"
#include "settings/prompt.h"
#include "settings/setup_manager.h"
#include "ui/shared/command_runner.h"
#include "ui/shared/text_convert.h"

namespace kestrel::ui {
namespace {

int StartDetached(const QString& program, const QString& link) {
  const QString found = QStandardPaths::findExecutable(program);
  // A name the search does not find still passes when it is itself the path of an executable file.
  if (found.isEmpty() && !QFileInfo(program).isExecutable()) return ENOENT;
  return QProcess::startDetached(found.isEmpty() ? program : found, {link}) ? 0 : EACCES;
}

QString ChooseWithDialog(const QString& link) {
  return QFileDialog::getOpenFileName(nullptr, T(text::kTitleChooseLinkProgram, {FromQt(link)}),
                                      QString(), T(text::kFilterAllFiles));
}

}  // namespace

// The setup and the prompt are held by reference and must outlive the text control, which owns
// this object.
TLinkOpener::TLinkOpener(QPlainTextEdit* text, TSetupManager& setup, TPrompt& prompt)
    : QObject(text), text_(text), viewport_(text->viewport()), setup_(setup), prompt_(prompt) {
  Start = StartDetached;
  ChooseProgram = ChooseWithDialog;
  // Without tracking, moves arrive only while a button is held, and the cursor would not change
  // over a link.
  viewport_->setMouseTracking(true);
  viewport_->installEventFilter(this);
}

QString TLinkOpener::LinkAt(QPoint pos) const {
  const QTextBlock block = text_->cursorForPosition(pos).block();
  const QTextLayout* layout = block.layout();
  if (!block.isValid() || !layout) return {};
  if (layout->lineCount() == 0) return {};
  // The block's first position fixes where its layout lies in the viewport.
  const QRect blockStart = text_->cursorRect(QTextCursor(block));
  const QTextLine first = layout->lineAt(0);
  // Maps viewport to layout coordinates. With the block's start at (4, 50) and its first line at
  // (0, 0), the mouse at (30, 75) becomes (26, 25), which is the second line when lines are 20
  // high.
  const QPointF origin(blockStart.left() - first.cursorToX(0), blockStart.top() - first.y());
  const QPointF inBlock = QPointF(pos) - origin;
  for (int i = 0; i < layout->lineCount(); ++i) {
    const QTextLine line = layout->lineAt(i);
    if (inBlock.y() < line.y() || inBlock.y() >= line.y() + line.height()) continue;
    const QString shown = block.text().mid(line.textStart(), line.textLength());
    for (const TLinkSpan& link : FindLinks({reinterpret_cast<const char16_t*>(shown.utf16()),
                                            static_cast<size_t>(shown.size())})) {
      // FindLinks() counts from the start of the displayed line, cursorToX() from the start of the
      // block: a link at 5 to 15 on a line starting at 40 spans 45 to 55.
      const int start = line.textStart() + static_cast<int>(link.start);
      const int end = line.textStart() + static_cast<int>(link.end);
      if (inBlock.x() > line.cursorToX(start) && inBlock.x() < line.cursorToX(end))
        return shown.mid(static_cast<int>(link.start), static_cast<int>(link.end - link.start));
    }
    // The line under the mouse is settled, so the remaining lines need no look.
    return {};
  }
  return {};
}

void TLinkOpener::OpenLink(const QString& link) {
  RunCommand(prompt_, [&] {
    const int kind = LinkKindOf({reinterpret_cast<const char16_t*>(link.utf16()),
                                 static_cast<size_t>(link.size())});
    if (kind == kLinkMailTo && OpenMailto) {
      OpenMailto(link);
      return;
    }
    bool chosen = false;
    const QString program = ProgramFor(kind, link, chosen);
    if (program.isEmpty()) return;
    // Zero means started. A program that fails to start is reported and not stored, so the user is
    // asked again next time.
    if (const int code = Start(program, link)) {
      prompt_.Ask(LoadFormat(text::kErrorFileOpenError, {int64_t{code}}), TMsgKind::kError,
                  msgbtn::kOK);
    } else if (chosen) {
      setup_.SetUrlProgram(kind, FromQt(program));
    }
  });
}

QString TLinkOpener::ProgramFor(int kind, const QString& link, bool& chosen) {
  const QString kept = ToQt(setup_.GetUrlProgram(kind));
  if (!kept.isEmpty()) return kept;
  // Tells OpenLink() that the answer is new; a program read from the settings returns above and is
  // not written back.
  chosen = true;
  switch (prompt_.Ask(LoadText(text::kAskOpenLinkWithDesktop), TMsgKind::kConfirmation,
                      msgbtn::kYesNoCancel)) {
    case msgresult::kYes: return DesktopHandler();
    case msgresult::kNo: {
      TArrowCursor arrow;
      return ChooseProgram(link);
    }
    default: return {};
  }
}

bool TLinkOpener::eventFilter(QObject* watched, QEvent* event) {
  // The viewport still hears events while the text control is being destroyed, when the
  // control must no longer be asked anything: only the mouse's events are looked at.
  if (watched != viewport_) return false;
  if (event->type() == QEvent::MouseMove) {
    const bool over = !LinkAt(static_cast<QMouseEvent*>(event)->position().toPoint()).isEmpty();
    viewport_->setCursor(over ? Qt::PointingHandCursor : Qt::IBeamCursor);
  } else if (event->type() == QEvent::MouseButtonDblClick) {
    const QString link = LinkAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    if (!link.isEmpty()) {
      OpenLink(link);
      // Consumed, so the text control does not also select the word under the mouse.
      return true;
    }
  }
  return false;
}

}  // namespace kestrel::ui
