#pragma once
// How an address book entry is drawn: the person picture and the nickname in bold; in the
// expanded view the address below it and a light grey line under the entry.

#include <QPixmap>
#include <QStyledItemDelegate>

namespace kestrel::ui {

class TEntryDelegate final : public QStyledItemDelegate {
  Q_OBJECT

 public:
  static constexpr int kPictureSize = 16;

  explicit TEntryDelegate(QWidget* list);

  void SetExpanded(bool expanded) { expanded_ = expanded; }
  bool Expanded() const { return expanded_; }
  // The larger of the text height and the picture's; twice that and 2 more when expanded.
  int ItemHeight(const QFont& font) const;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  QPixmap man_;
  bool expanded_ = false;
};

}  // namespace kestrel::ui
