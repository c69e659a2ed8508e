#pragma once
// The entries of the book an address book window shows, as a list model over their heads
// in the window's order (addressbook/entry_order.h). Each row carries its own copy of the
// head, so a row stays what it was even while the book changes under it.

#include <QAbstractListModel>

#include <string_view>
#include <vector>

#include "addressbook/address_note.h"

namespace kestrel::ui {

class TEntryListModel final : public QAbstractListModel {
  Q_OBJECT

 public:
  // The entry's address, for the expanded view.
  static constexpr int kAddressRole = Qt::UserRole + 1;

  explicit TEntryListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // Replaces every row by `heads`, put in order.
  void SetHeads(std::vector<TAddressHead> heads);
  // Adds a row in order; returns it.
  int Insert(const TAddressHead& head);
  void Remove(int row);
  // Gives row `row` a new head and moves it to its place; returns where it went.
  int Replace(int row, TAddressHead head);
  const TAddressHead& Head(int row) const { return heads_[static_cast<size_t>(row)]; }
  // Where the incremental search lands for `typed`; -1 when the list is empty.
  int FirstNotBefore(std::string_view typed) const;

 private:
  std::vector<TAddressHead> heads_;
};

}  // namespace kestrel::ui
