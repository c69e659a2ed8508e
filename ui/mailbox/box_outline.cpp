/*
 * Shows the mailboxes as a flat list and turns drops and right presses on a row into signals. The
 * model owns the TBoxObject entries and caches their encryption and unread count in TRow, so
 * drawing counts no messages. SetBoxes and Recount refresh that cache through ReadState, while
 * SetUnread changes the count alone. The view moves no messages itself: it keeps the row under a
 * drag in dropRow_, frames it in paintEvent and reports the row number on a drop.
 */
#include "ui/mailbox/box_outline.h"

#include <QDragMoveEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include "resources/text_ids.h"
#include "ui/mailbox/mail_list_model.h"
#include "ui/mailbox/mailbox_pictures.h"
#include "ui/shared/text_convert.h"

namespace kestrel::ui {
namespace {

TPicture KindPicture(uint8_t kind) {
  switch (kind) {
    case boxkind::kInbox: return TPicture::kBoxIn;
    case boxkind::kOutbox: return TPicture::kBoxOut;
    case boxkind::kTrash: return TPicture::kBoxTrash;
    default: return TPicture::kBoxUser;
  }
}

// The kind picture with the lock over its lower right quarter.
QIcon LockedPicture(uint8_t kind) {
  QIcon icon;
  // Both sizes are painted so that the icon has each at hand; at side 32 the lock covers 16 x 16
  // pixels starting at (16, 16).
  for (int side : {16, 32}) {
    QPixmap pixmap = MailboxPicture(KindPicture(kind)).pixmap(side, side);
    QPainter painter(&pixmap);
    MailboxPicture(TPicture::kLock).paint(&painter, QRect(side / 2, side / 2, side / 2, side / 2));
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace

int TBoxListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant TBoxListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const TRow& row = rows_[static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole: return Caption(row);
    // What is shown, the lock picture included.
    case Qt::AccessibleTextRole:
      return row.encrypted ? Caption(row) + T(text::kStateListSeparator) + T(text::kStateEncrypted)
                           : Caption(row);
    case Qt::DecorationRole:
      return row.encrypted ? LockedPicture(row.box->Kind())
                           : MailboxPicture(KindPicture(row.box->Kind()));
    default: return {};
  }
}

// The name, with the count of unread messages beside it when there are any.
QString TBoxListModel::Caption(const TRow& row) {
  const QString name = ToQt(row.box->Name());
  return row.unread ? QStringLiteral("%1 (%2)").arg(name).arg(row.unread) : name;
}

// RefreshState comes first so that the encryption is read from the refreshed state. The count is
// cleared before the early return, so a mailbox that has become encrypted drops its old count and
// its messages aren't counted.
void TBoxListModel::ReadState(TRow& row) const {
  row.box->RefreshState();
  row.encrypted = row.box->IsEncrypted();
  row.unread = 0;
  if (row.encrypted) return;
  row.unread = row.box->Mailbox().CountUnread();
}

// Takes over the new entries and frees the old ones, so pointers got from BoxAt end here; the
// reset also makes the view drop its selection.
void TBoxListModel::SetBoxes(TBoxList boxes) {
  beginResetModel();
  rows_.clear();
  for (auto& box : boxes) {
    TRow row{std::move(box)};
    ReadState(row);
    rows_.push_back(std::move(row));
  }
  endResetModel();
}

TBoxObject* TBoxListModel::BoxAt(int row) const {
  return row >= 0 && row < rowCount() ? rows_[static_cast<size_t>(row)].box.get() : nullptr;
}

int TBoxListModel::RowOfName(std::string_view name) const {
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].box->Name() == name) return static_cast<int>(i);
  }
  return -1;
}

bool TBoxListModel::IsEncrypted(int row) const {
  return row >= 0 && row < rowCount() && rows_[static_cast<size_t>(row)].encrypted;
}

// Reads the encryption again too, so the lock picture can change along with the count.
void TBoxListModel::Recount(int row) {
  if (row < 0 || row >= rowCount()) return;
  ReadState(rows_[static_cast<size_t>(row)]);
  emit dataChanged(index(row), index(row));
}

void TBoxListModel::SetUnread(int row, size_t count) {
  if (row < 0 || row >= rowCount() || rows_[static_cast<size_t>(row)].unread == count) return;
  rows_[static_cast<size_t>(row)].unread = count;
  emit dataChanged(index(row), index(row));
}

size_t TBoxListModel::TotalUnread() const {
  size_t total = 0;
  for (const TRow& row : rows_) total += row.unread;
  return total;
}

TBoxOutline::TBoxOutline(QWidget* parent) : QListView(parent) {
  setObjectName(QStringLiteral("MailOutline"));
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setAcceptDrops(true);
  // Qt's own drop mark is off because paintEvent frames the target row.
  setDropIndicatorShown(false);
  setDragDropMode(QAbstractItemView::DropOnly);
  setContextMenuPolicy(Qt::NoContextMenu);
}

// Only the format is checked here, as the row can still change; dragMoveEvent judges the row.
void TBoxOutline::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasFormat(TMailListModel::MessagesMimeType())) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void TBoxOutline::dragMoveEvent(QDragMoveEvent* event) {
  const int row = indexAt(event->position().toPoint()).row();
  // The row is −1 over empty space. A repaint is asked for only when the row changes, as move
  // events come in quick succession.
  if (row != dropRow_) {
    dropRow_ = row;
    viewport()->update();
  }
  if (row >= 0 && event->mimeData()->hasFormat(TMailListModel::MessagesMimeType())) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void TBoxOutline::dragLeaveEvent(QDragLeaveEvent* event) {
  dropRow_ = -1;
  viewport()->update();
  QListView::dragLeaveEvent(event);
}

void TBoxOutline::dropEvent(QDropEvent* event) {
  const int row = indexAt(event->position().toPoint()).row();
  dropRow_ = -1;
  viewport()->update();
  if (row < 0 || !event->mimeData()->hasFormat(TMailListModel::MessagesMimeType())) {
    event->ignore();
    return;
  }
  // The list's own rows stay where they are: the window moves the messages, if the user
  // agrees, and the notifications update the list.
  event->setDropAction(Qt::CopyAction);
  event->accept();
  emit MessagesDropped(row);
}

void TBoxOutline::mousePressEvent(QMouseEvent* event) {
  // The base class goes first, so it has dealt with the selection by the time RightPressed is
  // sent.
  QListView::mousePressEvent(event);
  if (event->button() != Qt::RightButton) return;
  const QModelIndex index = indexAt(event->position().toPoint());
  if (index.isValid()) emit RightPressed(index.row(), event->globalPosition().toPoint());
}

void TBoxOutline::paintEvent(QPaintEvent* event) {
  QListView::paintEvent(event);
  if (dropRow_ < 0) return;
  // The drop target is framed around its name.
  QPainter painter(viewport());
  painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
  // drawRect with a pen of width 1 covers one pixel more than the size given: a 100 x 20 row is
  // passed as 99 x 19, and its frame stays inside the row.
  painter.drawRect(visualRect(model()->index(dropRow_, 0)).adjusted(0, 0, -1, -1));
}

}  // namespace kestrel::ui
