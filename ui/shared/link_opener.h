#pragma once
// Links in a read-only message text: the hand cursor over a link, and a double click that
// opens it with the program the settings name for its kind. Links are found on the lines
// as they are displayed, wrapped or not, so what looks like one line is one line.
//
// When no program is set for a kind, the desktop's own handler (xdg-open) is offered
// first; the program chosen either way is kept in the settings and used from then on.

#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>

class QPlainTextEdit;

namespace kestrel {
class TPrompt;
class TSetupManager;
}  // namespace kestrel

namespace kestrel::ui {

class TLinkOpener final : public QObject {
  Q_OBJECT
 public:
  // Watches `text` (and becomes its child).
  TLinkOpener(QPlainTextEdit* text, TSetupManager& setup, TPrompt& prompt);

  // The link under `pos`, in the coordinates of the text's viewport; empty when none.
  QString LinkAt(QPoint pos) const;
  // Opens `link` as a double click does; failures are shown through the prompt.
  void OpenLink(const QString& link);

  // Starts `program` with `link` as its argument, not waiting for it: 0 when it started,
  // else a code for the user. The default starts a detached process.
  std::function<int(const QString& program, const QString& link)> Start;
  // Asks for a program to open `link`; empty when the user cancelled. The default is an
  // open-file dialog.
  std::function<QString(const QString& link)> ChooseProgram;
  // When set, "mailto:" links go here instead of to a program (the compose window).
  std::function<void(const QString& link)> OpenMailto;

  // The program kept for the desktop's own handler.
  static QString DesktopHandler() { return QStringLiteral("xdg-open"); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString ProgramFor(int kind, const QString& link, bool& chosen);

  QPlainTextEdit* text_;
  QWidget* viewport_;
  TSetupManager& setup_;
  TPrompt& prompt_;
};

}  // namespace kestrel::ui
