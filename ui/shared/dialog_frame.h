#pragma once
// What every small dialog of the program shares: a fixed border at the size its content
// asks for, centred on the screen, and pictures drawn from our SVG resources at the
// screen's pixel density.

#include <QPixmap>
#include <QString>

class QDialog;
class QWidget;

namespace kestrel::ui {

// Fixes the dialog's size to what its layout asks for (at least `minimum`) and centres it
// on the screen of its parent, or the primary screen.
void FixDialog(QDialog& dialog, QSize minimum = {});

// The SVG resource `path` (":/...") drawn at `size` logical pixels for `widget`'s screen.
QPixmap SvgPicture(const QString& path, QSize size, const QWidget& widget);

}  // namespace kestrel::ui
