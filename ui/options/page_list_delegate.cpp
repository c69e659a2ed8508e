/*
 * Paints a page list row in two passes: the style draws the background and selection, then the
 * picture and caption are drawn over it by hand. paint and sizeHint share the same offsets from
 * pictureSize_, so a change to one must be matched in the other.
 */
#include "ui/options/page_list_delegate.h"

#include <QApplication>
#include <QPainter>

namespace kestrel::ui {

void TPageListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  QStyleOptionViewItem row = option;
  initStyleOption(&row, index);
  // The row's background (and the selection) without its own picture and text.
  row.icon = QIcon();
  row.text.clear();
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  // A view item without a widget falls back to the application's style.
  style->drawControl(QStyle::CE_ItemViewItem, &row, painter, widget);

  const QRect rect = option.rect;
  const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
  const QRect picture(rect.left() + (rect.width() - pictureSize_) / 2, rect.top() + 3,
                      pictureSize_, pictureSize_);
  icon.paint(painter, picture);
  const QRect caption(rect.left(), rect.top() + pictureSize_ + 6, rect.width(),
                      option.fontMetrics.height());
  // The view goes on to use this painter for other rows, so the pen is put back afterwards.
  painter->save();
  const bool selected = option.state & QStyle::State_Selected;
  painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
  painter->drawText(caption, Qt::AlignHCenter | Qt::AlignTop, index.data(Qt::DisplayRole).toString());
  painter->restore();
}

QSize TPageListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const int width = option.fontMetrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()) + 12;
  // With a picture of 32 and a font height of 16 the row is 57 high: the caption starts at 38,
  // ends at 54 and leaves 3 below.
  return {std::max(width, pictureSize_ + 12), option.fontMetrics.height() + pictureSize_ + 6 + 3};
}

}  // namespace kestrel::ui
