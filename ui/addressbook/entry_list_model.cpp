/*
 * Keeps a sorted copy of the entries' heads and serves it to views. Every change goes through Qt's
 * begin and end calls, and the order set by SetHeads must hold afterwards, because Insert, Replace
 * and the search look up positions in it.
 */
#include "ui/addressbook/entry_list_model.h"

#include "addressbook/entry_order.h"
#include "ui/shared/text_convert.h"

namespace kestrel::ui {

int TEntryListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(heads_.size());
}

QVariant TEntryListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const TAddressHead& head = Head(index.row());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return ToQt(head.Nickname);
    case kAddressRole:
    case Qt::ToolTipRole: return ToQt(head.Address);
    default: return {};
  }
}

void TEntryListModel::SetHeads(std::vector<TAddressHead> heads) {
  beginResetModel();
  heads_ = std::move(heads);
  SortByNickname(heads_);
  endResetModel();
}

int TEntryListModel::Insert(const TAddressHead& head) {
  // The position is found first because beginInsertRows must announce the row before the vector
  // changes.
  const int row = static_cast<int>(InsertPosition(heads_, head));
  beginInsertRows(QModelIndex(), row, row);
  heads_.insert(heads_.begin() + row, head);
  endInsertRows();
  return row;
}

void TEntryListModel::Remove(int row) {
  beginRemoveRows(QModelIndex(), row, row);
  heads_.erase(heads_.begin() + row);
  endRemoveRows();
}

// The row moves rather than going and coming, so a view's cursor stays on it.
int TEntryListModel::Replace(int row, TAddressHead head) {
  // The old head is taken out so that the position is sought among the others only. The new head
  // then goes back into the same row, so the row count is unchanged when views are told.
  heads_.erase(heads_.begin() + row);
  const int to = static_cast<int>(InsertPosition(heads_, head));
  heads_.insert(heads_.begin() + row, std::move(head));
  emit dataChanged(index(row, 0), index(row, 0));
  if (to == row) return row;
  // Qt counts the destination before the row is removed. Replacing A in A, C, E by D gives to = 1,
  // announced as 2, and the result is C, D, E; a move upwards needs no correction.
  beginMoveRows(QModelIndex(), row, row, QModelIndex(), to > row ? to + 1 : to);
  TAddressHead moved = std::move(heads_[static_cast<size_t>(row)]);
  heads_.erase(heads_.begin() + row);
  heads_.insert(heads_.begin() + to, std::move(moved));
  endMoveRows();
  return to;
}

int TEntryListModel::FirstNotBefore(std::string_view typed) const {
  const size_t row = kestrel::FirstNotBefore(heads_, typed);
  return row == kNoPosition ? -1 : static_cast<int>(row);
}

}  // namespace kestrel::ui
