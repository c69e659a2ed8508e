#pragma once
// Draws one cell of the message list from the roles of the list model: in the first
// column the priority, state and attachment marks; in the others the text in italic for a
// message waiting to be sent and in bold while unread; a grey line before each column.

#include <QStyledItemDelegate>

namespace kestrel::ui {

class TMailListDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

 private:
  void PaintMarks(QPainter* painter, const QStyleOptionViewItem& option,
                  const QModelIndex& index) const;
};

}  // namespace kestrel::ui
