#pragma once
// The rows of the options dialog's page list: the page's picture centred, 3 pixels below
// the row's top, and its caption centred under it; a row is as high as the caption plus
// the picture plus 6.

#include <QStyledItemDelegate>

namespace kestrel::ui {

class TPageListDelegate final : public QStyledItemDelegate {
 public:
  TPageListDelegate(int pictureSize, QObject* parent)
      : QStyledItemDelegate(parent), pictureSize_(pictureSize) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  int pictureSize_;
};

}  // namespace kestrel::ui
