/*
 * Two stateless helpers: one freezes a dialog at its size hint and centres it, the other
 * rasterises an SVG in device pixels.
 */
#include "ui/shared/dialog_frame.h"

#include <QDialog>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>

namespace kestrel::ui {

// Call it once the layout is filled, as sizeHint() is read here, and before showing, as
// setWindowFlags() hides a visible window.
void FixDialog(QDialog& dialog, QSize minimum) {
  dialog.setWindowFlags((dialog.windowFlags() | Qt::MSWindowsFixedSizeDialogHint) &
                        ~Qt::WindowContextHelpButtonHint);
  dialog.setFixedSize(dialog.sizeHint().expandedTo(minimum));
  QScreen* screen =
      dialog.parentWidget() ? dialog.parentWidget()->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  QRect frame(QPoint(), dialog.size());
  frame.moveCenter(screen->availableGeometry().center());
  dialog.move(frame.topLeft());
}

QPixmap SvgPicture(const QString& path, QSize size, const QWidget& widget) {
  const qreal ratio = widget.devicePixelRatioF();
  QPixmap picture(size * ratio);
  picture.fill(Qt::transparent);
  QSvgRenderer renderer(path);
  QPainter painter(&picture);
  renderer.render(&painter);
  painter.end();
  // Set after drawing: 16 x 16 at ratio 2 is painted as 32 x 32 pixels, then shown as 16 x 16.
  picture.setDevicePixelRatio(ratio);
  return picture;
}

}  // namespace kestrel::ui
