/*
 * Draws and measures the entries of an address book list. The expanded flag is the state both jobs
 * share: ItemHeight sizes a row from it, and paint splits the row it is given by the same flag, so
 * the two must change together. The texts come from the model through its display and address
 * roles.
 */
#include "ui/addressbook/entry_delegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include "ui/addressbook/entry_list_model.h"
#include "ui/shared/dialog_frame.h"

namespace kestrel::ui {
namespace {

constexpr int kTextGap = 4;
const QColor kLineColour(192, 192, 192);

}  // namespace

TEntryDelegate::TEntryDelegate(QWidget* list)
    : QStyledItemDelegate(list),
      man_(SvgPicture(QStringLiteral(":/addressbook/man.svg"), QSize(kPictureSize, kPictureSize),
                      *list)) {}

int TEntryDelegate::ItemHeight(const QFont& font) const {
  const int line = std::max(QFontMetrics(font).height(), kPictureSize);
  // With a font 13 high the picture's 16 wins, giving 16, or 34 when expanded; with a font 20 high
  // it is 20, or 42.
  return expanded_ ? 2 * line + 2 : line;
}

QSize TEntryDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return QSize(option.rect.width(), ItemHeight(option.font));
}

void TEntryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
  const bool selected = option.state & QStyle::State_Selected;
  const QPalette& palette = option.palette;
  painter->save();
  painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
  QRect first = option.rect;
  // The nickname gets the upper half: 17 of 34 pixels, which leaves the picture centred at offset
  // (17 - 16) / 2 = 0.
  if (expanded_) first.setHeight(option.rect.height() / 2);
  painter->drawPixmap(first.left() + 1, first.top() + (first.height() - kPictureSize) / 2, man_);
  QFont bold = option.font;
  bold.setBold(true);
  painter->setFont(bold);
  painter->setPen(selected ? palette.highlightedText().color() : palette.text().color());
  const QRect name = first.adjusted(kPictureSize + kTextGap, 0, 0, 0);
  painter->drawText(name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    index.data(Qt::DisplayRole).toString());
  if (expanded_) {
    painter->setFont(option.font);
    // QRect::bottom() is the last row inside the rectangle. In a 34 high entry at 0 the name ends
    // at 16, the address takes 17 to 32, and row 33 stays free for the line.
    const QRect address(option.rect.left() + 1, first.bottom() + 1, option.rect.width() - 1,
                        option.rect.bottom() - first.bottom() - 1);
    painter->drawText(address, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      index.data(TEntryListModel::kAddressRole).toString());
    painter->setPen(kLineColour);
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
  }
  if (option.state & QStyle::State_HasFocus) {
    painter->setPen(QPen(palette.text().color(), 1, Qt::DotLine));
    // A one pixel pen draws the right and bottom edges just outside the rectangle, so it is shrunk
    // to stay within the entry.
    painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
  }
  painter->restore();
}

}  // namespace kestrel::ui
