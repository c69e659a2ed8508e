#pragma once
// Screenshots for a reviewer: what a person would see of a window, saved as
// <build directory>/screenshots/NAME.png.

#include <QString>

class QRect;
class QWidget;

namespace kestrel::test {

// Paints `widget` (shown, with its pending events processed) into NAME.png and returns
// the file's path; an empty path when it could not be written.
QString SaveScreenshot(QWidget& widget, const QString& name);
// Shows `widget` and saves it as NAME.png; the test fails when no picture was written.
void Picture(QWidget& widget, const QString& name);
// What the screen shows in `area` (global coordinates): a window with the dialogs over it.
QString SaveScreenArea(const QRect& area, const QString& name);

}  // namespace kestrel::test
