#pragma once
// The message list of the mailbox window as a table model over the mailbox's header
// entries: one row per entry, six columns, texts converted only when a row is painted.
// The entries stay in the core's form; the core sorts them and the quick filter picks
// the rows. Rows are named to the rest of the window by message number.

#include <QAbstractTableModel>
#include <QColor>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

#include "store/mail_head.h"

namespace kestrel::ui {

// Column numbers, as the header's sections.
namespace mailcol {
inline constexpr int kAttr = 0;
inline constexpr int kLabel = 1;
inline constexpr int kFrom = 2;
inline constexpr int kSubject = 3;
inline constexpr int kDate = 4;
inline constexpr int kSize = 5;
inline constexpr int kCount = 6;
}  // namespace mailcol

// Names and colours of labels 1..7 and whether a label colours the whole row.
struct TLabelLook {
  std::array<QString, 8> names;  // index = label number; 0 unused
  std::array<QColor, 8> colours;
  bool wholeRow = false;
};

class TMailListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // The entry of a row, for the delegate's pictures (a const TMailHead*).
  static constexpr int kHeadRole = Qt::UserRole + 1;

  explicit TMailListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;

  // Replaces every row with `heads` (in their order) and drops the filter's text.
  void SetHeads(THeadList heads);
  void Clear();
  // Sorts all entries with the core's sort; key 0 keeps the order.
  void Sort(int key, bool ascending);
  // Shows only the entries whose sender or subject holds `text` (system bytes); empty
  // shows all.
  void SetFilter(std::string text);
  const std::string& Filter() const { return filter_; }

  void SetFromCaption(const QString& caption);
  void SetLabelLook(TLabelLook look);

  const TMailHead& HeadAt(int row) const { return all_[Entry(row)]; }
  int RowOf(int32_t number) const;  // -1 when no row shows it
  const THeadList& AllHeads() const { return all_; }
  size_t UnreadCount() const;

  // The updates that notifications bring. New entries go in at row `row` of the whole
  // list (and show when they pass the filter); a changed entry is replaced in place.
  void InsertHead(int row, TMailHead head);
  bool ReplaceHead(const TMailHead& head);
  // Removes the rows of `numbers`; false for a number that has no entry.
  bool RemoveNumbers(const std::vector<int32_t>& numbers, std::vector<int32_t>& missing);

  // The MIME type of dragged messages: the message numbers, one per line.
  static QString MessagesMimeType();

 private:
  size_t Entry(int row) const {
    return filtered_ ? rows_[static_cast<size_t>(row)] : static_cast<size_t>(row);
  }
  void Refilter();
  QVariant DisplayText(const TMailHead& head, int column) const;
  QVariant Foreground(const TMailHead& head, int column) const;

  THeadList all_;
  bool filtered_ = false;
  std::vector<size_t> rows_;  // positions in all_ while filtered
  std::string filter_;
  QString fromCaption_;
  TLabelLook labels_;
};

// The list's date text: the command line's (DateText, TDateForm::kMinute).
QString ListDateText(double date);

}  // namespace kestrel::ui
