/*
 * Sends key events straight to widgets and queues steps for modal windows. Typing is synchronous:
 * the text has been delivered when Type returns. OnModal merely starts a timer, so it has to be
 * called before the blocking call whose event loop will run the step.
 */
#include "tests/ui/support/driving.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace kestrel::test {

void Type(QWidget* target, const QString& text) {
  for (const QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(target, &release);
  }
}

void Type(const QString& text) {
  QWidget* target = QApplication::focusWidget();
  ASSERT_NE(target, nullptr);
  Type(target, text);
}

void TypeInto(QWidget* field, const QString& text) {
  field->setFocus();
  Type(field, text);
}

void OnModal(std::function<void(QWidget&)> step) {
  // The step is moved into the timer's function, as it runs after OnModal has returned.
  QTimer::singleShot(0, [step = std::move(step)] {
    QWidget* window = QApplication::activeModalWidget();
    ASSERT_NE(window, nullptr);
    QApplication::setActiveWindow(window);
    step(*window);
  });
}

}  // namespace kestrel::test
