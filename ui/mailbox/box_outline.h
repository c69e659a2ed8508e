#pragma once
// The mailbox outline of the mailbox window: one row per mailbox of the registry (inbox,
// outbox, trash, then the user mailboxes), with the picture of its kind, a lock on an
// encrypted one and the count of unread messages beside its name. Messages dragged from
// the list can be dropped on a row.

#include <QAbstractListModel>
#include <QListView>

#include <vector>

#include "app/box_registry.h"

namespace kestrel::ui {

class TBoxListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // Takes the entries of a fresh registry list; counts their unread messages.
  void SetBoxes(TBoxList boxes);
  TBoxObject* BoxAt(int row) const;
  int RowOfName(std::string_view name) const;  // exact compare; −1 when none
  // Reads the unread count of one mailbox again (nothing for an encrypted one).
  void Recount(int row);
  void SetUnread(int row, size_t count);
  // The unread messages of every mailbox shown.
  size_t TotalUnread() const;
  bool IsEncrypted(int row) const;

 private:
  struct TRow {
    std::unique_ptr<TBoxObject> box;
    bool encrypted = false;
    size_t unread = 0;
  };
  void ReadState(TRow& row) const;
  static QString Caption(const TRow& row);

  std::vector<TRow> rows_;
};

class TBoxOutline : public QListView {
  Q_OBJECT
 public:
  explicit TBoxOutline(QWidget* parent = nullptr);

 signals:
  // Messages of the list were dropped on `row`.
  void MessagesDropped(int row);
  void RightPressed(int row, const QPoint& globalPos);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int dropRow_ = -1;
};

}  // namespace kestrel::ui
