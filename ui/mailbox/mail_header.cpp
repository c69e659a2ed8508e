#include "ui/mailbox/mail_header.h"

#include <QMouseEvent>

namespace kestrel::ui {
namespace {

constexpr int kEdgeMargin = 2;

}  // namespace

TMailHeader::TMailHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  setObjectName(QStringLiteral("MailHeader"));
  setSectionsClickable(true);
  setSectionsMovable(false);
  setStretchLastSection(true);
  setMinimumSectionSize(kEdgeMargin);
  setHighlightSections(false);
  setSortIndicatorShown(true);
  setSortIndicator(-1, Qt::AscendingOrder);
  setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  connect(this, &QHeaderView::sectionResized, this, &TMailHeader::KeepEdgeInside);
}

void TMailHeader::ShowSortMark(int section, bool ascending) {
  // The view switches the arrow off when it is given this header (the view itself never
  // sorts); the window's sort shows it again.
  setSortIndicatorShown(section >= 0);
  // The arrow points up for an ascending list; Qt's header draws its up arrow for the
  // order it calls descending.
  setSortIndicator(section, ascending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TMailHeader::mousePressEvent(QMouseEvent* event) {
  dragging_ = event->button() == Qt::LeftButton;
  QHeaderView::mousePressEvent(event);
}

void TMailHeader::mouseReleaseEvent(QMouseEvent* event) {
  QHeaderView::mouseReleaseEvent(event);
  dragging_ = false;
}

void TMailHeader::KeepEdgeInside(int section, int, int newSize) {
  if (!dragging_ || clamping_ || section == count() - 1) return;
  // With a viewport 400 wide and the section starting at 150, the limit is 248, so a drag to 300
  // is cut back and the edge stands at 398.
  const int limit = viewport()->width() - kEdgeMargin - sectionViewportPosition(section);
  if (newSize <= limit || limit < kEdgeMargin) return;
  // resizeSection emits sectionResized again, so the flag stops this slot from re-entering itself.
  clamping_ = true;
  resizeSection(section, limit);
  clamping_ = false;
}

}  // namespace kestrel::ui
