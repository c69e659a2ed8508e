#pragma once
// How a row of the rule list looks and answers the mouse: a 12 x 12 square at the left,
// crossed when the rule is enabled (its frame white on a selected row), then the rule's
// text. A press within the first 16 pixels of a row turns the rule on or off; further
// right it only selects the row.

#include <QStyledItemDelegate>

namespace kestrel::ui {

class TRuleListDelegate final : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Where the check square ends, from the row's left edge.
  static constexpr int kCheckArea = 16;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 signals:
  // The check square of `row` was pressed.
  void Toggled(int row);

 protected:
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

}  // namespace kestrel::ui
