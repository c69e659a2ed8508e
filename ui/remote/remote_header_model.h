#pragma once
// The rows of the remote mailbox window: one server's listed messages with their marks,
// read from the core's list at every call (the list is the core's; this model only shows
// it). The mark column shows the mark's picture, and its text for a screen reader.

#include <QAbstractTableModel>
#include <QIcon>

#include <array>
#include <vector>

#include "transfer/pop3_marks.h"

namespace kestrel::ui {

namespace remotecol {
inline constexpr int kMark = 0;
inline constexpr int kFrom = 1;
inline constexpr int kSubject = 2;
inline constexpr int kDate = 3;
inline constexpr int kSize = 4;
inline constexpr int kCount = 5;
}  // namespace remotecol

class TRemoteHeaderModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TRemoteHeaderModel(QObject* parent = nullptr);

  // Shows `headers` (nullptr: nothing); called again whenever the list changed.
  void Show(const std::vector<TMsgHeader>* headers);
  // The rows whose marks changed.
  void MarksChanged();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  const std::vector<TMsgHeader>* headers_ = nullptr;
  std::array<QIcon, 4> marks_;
};

// The picture `name` of this window ("bm_server", "rm_d", ...).
QIcon RemotePicture(const char* name);
// The text of a mark (text::kMarkAlreadyDownloaded .. kMarkDelete).
uint32_t MarkText(uint8_t mark);

}  // namespace kestrel::ui
