#include "ui/mailbox/mail_list_view.h"

#include <QDropEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

#include "ui/mailbox/mail_header.h"

namespace kestrel::ui {
namespace {

// The pictures of the state column.
constexpr int kPictureRow = 18;

}  // namespace

TMailListView::TMailListView(QWidget* parent)
    : QTableView(parent), header_(new TMailHeader(this)) {
  setObjectName(QStringLiteral("MailList"));
  setHorizontalHeader(header_);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  setShowGrid(false);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  setTabKeyNavigation(false);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  FitRowHeight();
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragOnly);
  setDefaultDropAction(Qt::MoveAction);
  setTextElideMode(Qt::ElideRight);
  setContextMenuPolicy(Qt::NoContextMenu);
}

QHeaderView* TMailListView::header() const { return header_; }

void TMailListView::setModel(QAbstractItemModel* model) {
  QTableView::setModel(model);
  // The view makes its header clickable only for its own sorting; the window sorts.
  header_->setSectionsClickable(true);
}

// A row is as high as the font's characters with their leading and 2 pixels, or the
// pictures where they are higher.
void TMailListView::FitRowHeight() {
  const QFontMetrics metrics(font());
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(
      std::max(metrics.height() + metrics.leading() + 2, kPictureRow));
}

void TMailListView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) FitRowHeight();
  QTableView::changeEvent(event);
}

void TMailListView::keyPressEvent(QKeyEvent* event) {
  keyHeld_ = true;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: emit EnterPressed(); return;
    case Qt::Key_Delete: emit DeletePressed(); return;
    default: QTableView::keyPressEvent(event);
  }
}

void TMailListView::keyReleaseEvent(QKeyEvent* event) {
  // A held key repeats as releases and presses marked auto-repeat; only the real release
  // ends the hold.
  if (!event->isAutoRepeat()) keyHeld_ = false;
  QTableView::keyReleaseEvent(event);
}

void TMailListView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::RightButton) {
    QTableView::mousePressEvent(event);
    return;
  }
  // A right click on another row moves the focus and the selection to it first.
  const QModelIndex index = indexAt(event->position().toPoint());
  if (index.isValid() && index.row() != currentIndex().row()) {
    setCurrentIndex(index);
  }
  emit RightPressed(event->globalPosition().toPoint());
}

void TMailListView::dropEvent(QDropEvent* event) { event->ignore(); }

}  // namespace kestrel::ui
