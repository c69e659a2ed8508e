#pragma once
// The program's message box: a text, a kind (warning, error, information, confirmation,
// plain; each with its own title and icon) and a row of buttons; it returns the result of
// the button pressed. Every window reports through it, and TWindowPrompt gives it to the
// core as its prompt.
//
// Keys: Yes or else OK is the default button (Enter). Esc answers Cancel; without a
// Cancel button it answers OK, or else No; with none of them Esc does nothing. Closing
// the box otherwise answers Cancel (2). Help stays open: there is no help to show.
//
// Geometry: the text wraps at half the screen's width; the box is at least 200 x 55, the
// buttons are 77 x 25, 8 apart, centred in a row 30 wider than they are.

#include <QDialog>
#include <QPoint>

#include <vector>

#include "settings/prompt.h"

class QPushButton;

namespace kestrel::ui {

class TMessageBox final : public QDialog {
  Q_OBJECT

 public:
  // A box of `kind` with the `buttons` set (msgbtn bits) saying `text`.
  TMessageBox(const QString& text, TMsgKind kind, unsigned buttons, QWidget* parent = nullptr);

  // The result Esc gives, or 0 when Esc does nothing.
  int EscapeResult() const { return escapeResult_; }
  QPushButton* Button(int result) const;

  // Where the text and the icon were placed (client coordinates).
  QRect TextRect() const { return textRect_; }
  QRect IconRect() const { return iconRect_; }

  void reject() override;  // the close button: Cancel

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Layout(const QString& text, TMsgKind kind, unsigned buttons);

  std::vector<std::pair<QPushButton*, int>> buttons_;
  int escapeResult_ = 0;
  QRect textRect_;
  QRect iconRect_;
};

// Shows the box modally over the active window and returns the result. `position` is the
// box's top left corner; -1 in a coordinate centres it on the screen in that direction.
int ShowMessageBox(const QString& text, TMsgKind kind, unsigned buttons,
                   QPoint position = QPoint(-1, -1));

// The core's prompt: its system-character-set text shown in the message box.
class TWindowPrompt final : public TPrompt {
 public:
  int Ask(std::string_view text, TMsgKind kind, unsigned buttons) override;
};

}  // namespace kestrel::ui
