#include "ui/mailbox/mail_list_view.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "ui/mailbox/mail_header.h"

namespace kestrel::ui {

TMailListView::TMailListView(QWidget* parent) : QTreeView(parent), header_(new TMailHeader(this)) {
  setObjectName(QStringLiteral("MailList"));
  setHeader(header_);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragOnly);
  setDefaultDropAction(Qt::MoveAction);
  setTextElideMode(Qt::ElideRight);
  setContextMenuPolicy(Qt::NoContextMenu);
}

void TMailListView::setModel(QAbstractItemModel* model) {
  QTreeView::setModel(model);
  // The tree view makes its header clickable only for its own sorting; the window sorts.
  header_->setSectionsClickable(true);
}

void TMailListView::keyPressEvent(QKeyEvent* event) {
  keyHeld_ = true;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: emit EnterPressed(); return;
    case Qt::Key_Delete: emit DeletePressed(); return;
    default: QTreeView::keyPressEvent(event);
  }
}

void TMailListView::keyReleaseEvent(QKeyEvent* event) {
  // A held key repeats as releases and presses marked auto-repeat; only the real release
  // ends the hold.
  if (!event->isAutoRepeat()) keyHeld_ = false;
  QTreeView::keyReleaseEvent(event);
}

void TMailListView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::RightButton) {
    QTreeView::mousePressEvent(event);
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
