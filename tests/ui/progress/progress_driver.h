#pragma once
// Driving the progress window in tests without any timing: the pump hands every slice of
// a blocking wait to the test, which reads the window's labels and presses its keys there;
// a dialog opened from inside the job (the password box) is acted on from the event loop
// once it is shown. The prompt double records whether the progress window was still open
// when the core asked.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "settings/prompt.h"
#include "ui/progress/progress_dialog.h"
#include "ui/shared/window_pump.h"
#include "tests/ui/support/driving.h"

namespace kestrel::test {

// The progress window on the screen, or null.
inline ui::TProgressDialog* OpenProgressWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* window = qobject_cast<ui::TProgressDialog*>(widget);
    if (window != nullptr && window->isVisible()) return window;
  }
  return nullptr;
}

inline QString LabelText(QWidget& window, const char* name) {
  auto* label = window.findChild<QLabel*>(QLatin1String(name));
  return label ? label->text() : QString();
}

// The window pump, with the test's hook after each slice.
class DrivingPump final : public ui::TWindowPump {
 public:
  void Pump() override {
    ui::TWindowPump::Pump();
    if (ui::TProgressDialog* window = OpenProgressWindow()) {
      ++slices;
      if (onSlice) onSlice(*window);
    }
  }
  // Runs with the open progress window at each slice of the job.
  std::function<void(ui::TProgressDialog&)> onSlice;
  int slices = 0;
};

// Calls `action` (from the event loop) each time a widget of class T is shown.
template <class T>
class WhenShown final : public QObject {
 public:
  explicit WhenShown(std::function<void(T&, int)> action) : action_(std::move(action)) {
    qApp->installEventFilter(this);
  }
  ~WhenShown() override { qApp->removeEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      if (auto* widget = qobject_cast<T*>(object); widget != nullptr && widget->isWindow()) {
        const int number = ++count;
        QTimer::singleShot(0, widget, [this, widget, number] {
          QApplication::setActiveWindow(widget);  // the offscreen platform activates nothing
          action_(*widget, number);
        });
      }
    }
    return false;
  }

 private:
  std::function<void(T&, int)> action_;
};

// Answers the core's questions in order and fails on any nobody expected.
class WindowTestPrompt final : public TPrompt {
 public:
  struct Asked {
    std::string text;
    TMsgKind kind;
    unsigned buttons;
    bool progressOpen;  // the progress window was still on the screen
  };
  ~WindowTestPrompt() override {
    EXPECT_TRUE(answers_.empty()) << answers_.size() << " expected question(s) not asked";
  }
  void Expect(int answer = msgresult::kOK) { answers_.push_back(answer); }
  int Ask(std::string_view text, TMsgKind kind, unsigned buttons) override {
    asked.push_back({std::string(text), kind, buttons, OpenProgressWindow() != nullptr});
    if (answers_.empty()) {
      ADD_FAILURE() << "unexpected question: " << text;
      return msgresult::kCancel;
    }
    const int answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  std::vector<Asked> asked;

 private:
  std::deque<int> answers_;
};

}  // namespace kestrel::test
