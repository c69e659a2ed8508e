/*
 * Saves pictures of widgets or of a part of the screen as PNG files in one directory, created on
 * demand. The saving functions return the file's path, or an empty string on failure.
 */
#include "tests/ui/support/screenshot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace kestrel::test {

namespace {

QString Save(const QPixmap& picture, const QString& name) {
  const QString dir = QStringLiteral(KESTREL_SCREENSHOT_DIR);
  if (!QDir().mkpath(dir)) return {};
  const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
  return picture.save(path, "PNG") ? path : QString();
}

}  // namespace

QString SaveScreenshot(QWidget& widget, const QString& name) {
  // Lets pending layout and paint events run first, so the picture shows the widget's settled
  // state.
  QApplication::processEvents();
  return Save(widget.grab(), name);
}

void Picture(QWidget& widget, const QString& name) {
  widget.show();
  const QString path = SaveScreenshot(widget, name);
  ASSERT_FALSE(path.isEmpty());
  EXPECT_FALSE(QImage(path).isNull());
}

// Takes what the screen shows in the area, other windows included, where SaveScreenshot has the
// widget draw itself.
QString SaveScreenArea(const QRect& area, const QString& name) {
  QApplication::processEvents();
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return {};
  return Save(screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()), name);
}

}  // namespace kestrel::test
