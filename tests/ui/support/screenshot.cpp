/*
 * Handles pending events so the widget is up to date, then creates the directory and saves the
 * grabbed picture; a failure in either gives an empty path.
 */
#include "tests/ui/support/screenshot.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace kestrel::test {

QString SaveScreenshot(QWidget& widget, const QString& name) {
  QApplication::processEvents();
  const QString dir = QStringLiteral(KESTREL_SCREENSHOT_DIR);
  if (!QDir().mkpath(dir)) return {};
  const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
  return widget.grab().save(path, "PNG") ? path : QString();
}

}  // namespace kestrel::test
