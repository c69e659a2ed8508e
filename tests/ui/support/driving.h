#pragma once
// Driving windows as a person does: typing into them and answering the modal windows they
// open.

#include <functional>

class QString;
class QWidget;

namespace kestrel::test {

// Types `text` into `target` with a key press and release carrying each character, as an
// input method delivers Chinese.
void Type(QWidget* target, const QString& text);
// The same into the widget that has the focus; the test fails when none has.
void Type(const QString& text);
// The same into `field` given the focus first, as a person clicks into it.
void TypeInto(QWidget* field, const QString& text);
// Runs `step` on the modal window that the next blocking call opens, made the active window
// (the offscreen platform activates none by itself); the test fails when none opens.
void OnModal(std::function<void(QWidget&)> step);

}  // namespace kestrel::test
