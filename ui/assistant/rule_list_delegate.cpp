/*
 * Paints each row of the rule list from the model's data and turns a left press on its square into
 * the Toggled signal. No state is kept here: the check mark is read from Qt::CheckStateRole at
 * each paint, so a press changes the look of a row only after the receiver has changed the model
 * and the view has repainted.
 */
#include "ui/assistant/rule_list_delegate.h"

#include <QMouseEvent>
#include <QPainter>

namespace kestrel::ui {
namespace {

constexpr int kSquare = 12;
constexpr int kSquareLeft = 3;
constexpr int kTextGap = 4;

}  // namespace

void TRuleListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  const bool selected = option.state & QStyle::State_Selected;
  const QPalette::ColorGroup group =
      option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
  painter->save();
  painter->fillRect(option.rect, option.palette.brush(
                                     group, selected ? QPalette::Highlight : QPalette::Base));
  // Centred in the row: a height of 18 leaves (18 - 12) / 2 = 3 pixels above and below the square.
  const QRect square(option.rect.left() + kSquareLeft,
                     option.rect.top() + (option.rect.height() - kSquare) / 2, kSquare, kSquare);
  painter->setPen(selected ? Qt::white : Qt::black);
  // With a pen one pixel wide drawRect covers one pixel more than the rectangle's size, so 11 x 11
  // is passed to get 12 x 12.
  painter->drawRect(square.adjusted(0, 0, -1, -1));
  if (index.data(Qt::CheckStateRole).toInt() == Qt::Checked) {
    const QRect inner = square.adjusted(2, 2, -3, -3);
    painter->drawLine(inner.topLeft(), inner.bottomRight());
    painter->drawLine(inner.topRight(), inner.bottomLeft());
  }
  painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
  const QRect text = option.rect.adjusted(kSquareLeft + kSquare + kTextGap, 0, 0, 0);
  painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    index.data(Qt::DisplayRole).toString());
  painter->restore();
}

QSize TRuleListDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  size.setHeight(std::max(size.height(), kSquare + 6));
  return size;
}

bool TRuleListDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                    const QStyleOptionViewItem& option, const QModelIndex& index) {
  if (event->type() == QEvent::MouseButtonPress) {
    const auto* press = static_cast<QMouseEvent*>(event);
    // The second press of a double click arrives as MouseButtonDblClick, so a double click on the
    // square toggles the rule once.
    if (press->button() == Qt::LeftButton &&
        press->position().x() < option.rect.left() + kCheckArea) {
      emit Toggled(index.row());
    }
  }
  return QStyledItemDelegate::editorEvent(event, model, option, index);
}

}  // namespace kestrel::ui
