/*
 * Turns the header entries into table rows for the view. all_ holds every entry in list order;
 * while filtered_ is set, rows_ lists the positions in all_ that are shown, and it must stay
 * ascending for the binary searches. Whatever moves entries in all_ must therefore also correct
 * rows_, by filtering again or by shifting positions, between the begin and end calls that tell
 * the view. UnreadCount runs over all_, hidden entries included.
 */
#include "ui/mailbox/mail_list_model.h"

#include <QMimeData>

#include <algorithm>
#include <unordered_set>

#include "message/date_text.h"
#include "store/head_filter.h"
#include "ui/mailbox/mailbox_pictures.h"
#include "ui/shared/text_convert.h"
#include "resources/text_ids.h"

namespace kestrel::ui {
namespace {

// Removing scattered rows one range at a time costs a copy of the list per range; past
// this many ranges the model is rebuilt at once.
constexpr size_t kMaxRemovedRanges = 64;

// The range also guards the index into the eight names and colours of TLabelLook.
bool HasLabel(const TMailHead& head) { return head.label >= 1 && head.label <= 7; }

// What the pictures of the state column show, as a screen reader reads it.
QString StateText(const TMailHead& head) {
  QStringList parts;
  if (head.priority == priority::kHigh) parts << T(text::kPriorityUrgent);
  if (head.priority == priority::kLow) parts << T(text::kPriorityLow);
  switch (head.state) {
    case sendstate::kReceived:
      parts << T(head.unread ? text::kStateUnread : text::kStateRead);
      break;
    case sendstate::kSent: parts << T(text::kStateSent); break;
    case sendstate::kQueued: parts << T(text::kStateQueued); break;
    default: parts << T(text::kStateDraft); break;
  }
  if (head.attachments) parts << T(text::kStateHasAttachments);
  return parts.join(T(text::kStateListSeparator));
}

}  // namespace

QString ListDateText(double date) {
  char text[kMaxDateText];
  // PutDateText returns the end of what it wrote, so the length comes from the pointer difference
  // and needs no terminating zero.
  return QString::fromLatin1(text, PutDateText(text, date, TDateForm::kMinute) - text);
}

TMailListModel::TMailListModel(QObject* parent)
    : QAbstractTableModel(parent), fromCaption_(T(text::kLabelSender)) {}

int TMailListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return static_cast<int>(filtered_ ? rows_.size() : all_.size());
}

int TMailListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : mailcol::kCount;
}

QVariant TMailListModel::DisplayText(const TMailHead& head, int column) const {
  switch (column) {
    case mailcol::kLabel: return HasLabel(head) ? labels_.names[head.label] : QString();
    case mailcol::kFrom: return ToQt(head.address);
    case mailcol::kSubject: return ToQt(head.subject);
    case mailcol::kDate: return ListDateText(head.date);
    case mailcol::kSize: return QString::number(head.size);
    default: return {};
  }
}

QVariant TMailListModel::Foreground(const TMailHead& head, int column) const {
  if (!HasLabel(head) || column == mailcol::kAttr) return {};
  if (column == mailcol::kLabel || labels_.wholeRow) return labels_.colours[head.label];
  return {};
}

QVariant TMailListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const TMailHead& head = HeadAt(index.row());
  switch (role) {
    case Qt::DisplayRole: return DisplayText(head, index.column());
    case Qt::AccessibleTextRole:
      return index.column() == mailcol::kAttr ? StateText(head) : DisplayText(head, index.column());
    case Qt::ForegroundRole: return Foreground(head, index.column());
    case Qt::TextAlignmentRole:
      return index.column() == mailcol::kSize ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                              : QVariant();
    // Points into all_ and is good only until the next change to the list.
    case kHeadRole: return QVariant::fromValue(static_cast<const void*>(&head));
    default: return {};
  }
}

QVariant TMailListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::DecorationRole) {
    if (section == mailcol::kAttr) return MailboxPicture(TPicture::kHeader);
    if (section == mailcol::kLabel) return MailboxPicture(TPicture::kLabel);
    return {};
  }
  // The picture columns are named where a screen reader or a tooltip asks.
  if (role == Qt::AccessibleTextRole || role == Qt::ToolTipRole) {
    if (section == mailcol::kAttr) return T(text::kColumnMessageState);
    if (section == mailcol::kLabel) return T(text::kColumnLabel);
  }
  if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
  switch (section) {
    case mailcol::kFrom: return fromCaption_;
    case mailcol::kSubject: return T(text::kLabelSubject);
    case mailcol::kDate: return T(text::kLabelDate);
    case mailcol::kSize: return T(text::kColumnSize);
    default: return {};
  }
}

Qt::ItemFlags TMailListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
         Qt::ItemNeverHasChildren;
}

QString TMailListModel::MessagesMimeType() {
  return QStringLiteral("application/x-kestrel-messages");
}

QStringList TMailListModel::mimeTypes() const { return {MessagesMimeType()}; }

QMimeData* TMailListModel::mimeData(const QModelIndexList& indexes) const {
  std::vector<int> rows;
  // A selected row arrives as one index for each of its cells, hence the sort and unique: rows 4,
  // 4, 2, 2 become 2, 4.
  for (const QModelIndex& index : indexes) rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  QByteArray numbers;
  for (int row : rows) numbers += QByteArray::number(HeadAt(row).number) + '\n';
  auto* data = new QMimeData;
  data->setData(MessagesMimeType(), numbers);
  return data;
}

void TMailListModel::SetHeads(THeadList heads) {
  beginResetModel();
  all_ = std::move(heads);
  // The filter's positions belong to the old entries, so they go together with its text.
  filter_.clear();
  filtered_ = false;
  rows_.clear();
  endResetModel();
}

void TMailListModel::Clear() { SetHeads({}); }

void TMailListModel::Sort(int key, bool ascending) {
  beginResetModel();
  SortHeads(all_, key, ascending);
  // Sorting moves the entries, so the positions in rows_ no longer name the same messages.
  if (filtered_) rows_ = FilterHeads(all_, filter_);
  endResetModel();
}

void TMailListModel::SetFilter(std::string text) {
  beginResetModel();
  filter_ = std::move(text);
  Refilter();
  endResetModel();
}

// An empty text turns filtering off altogether; Entry then uses the row as the position and rows_
// stays empty.
void TMailListModel::Refilter() {
  filtered_ = !filter_.empty();
  rows_ = filtered_ ? FilterHeads(all_, filter_) : std::vector<size_t>();
}

void TMailListModel::SetFromCaption(const QString& caption) {
  fromCaption_ = caption;
  emit headerDataChanged(Qt::Horizontal, mailcol::kFrom, mailcol::kFrom);
}

void TMailListModel::SetLabelLook(TLabelLook look) {
  labels_ = std::move(look);
  if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, mailcol::kCount - 1));
}

// Walks the visible rows, so a message hidden by the filter gives -1 although all_ holds it.
int TMailListModel::RowOf(int32_t number) const {
  const int count = rowCount();
  for (int row = 0; row < count; ++row) {
    if (HeadAt(row).number == number) return row;
  }
  return -1;
}

size_t TMailListModel::UnreadCount() const { return CountUnread(all_); }

void TMailListModel::InsertHead(int row, TMailHead head) {
  // A row below 0 counts as 0 and one past the end appends.
  const size_t at = std::min(static_cast<size_t>(std::max(row, 0)), all_.size());
  if (!filtered_) {
    beginInsertRows({}, static_cast<int>(at), static_cast<int>(at));
    all_.insert(all_.begin() + static_cast<std::ptrdiff_t>(at), std::move(head));
    endInsertRows();
    return;
  }
  // The visible row is the number of shown entries before it in the whole list.
  const bool shows = HeadMatches(head, filter_);
  // Example: rows_ is 1, 3 and the entry goes in at 2. The first position not below 2 is 3, so the
  // visible row is 1; the 3 becomes 4 and the result is 1, 2, 4.
  const auto visible = std::lower_bound(rows_.begin(), rows_.end(), at);
  const int visibleRow = static_cast<int>(visible - rows_.begin());
  if (shows) beginInsertRows({}, visibleRow, visibleRow);
  all_.insert(all_.begin() + static_cast<std::ptrdiff_t>(at), std::move(head));
  // Entries at or behind the insertion point move down by one, even when the new one itself is
  // hidden.
  for (auto it = visible; it != rows_.end(); ++it) ++*it;
  if (shows) {
    rows_.insert(rows_.begin() + visibleRow, at);
    endInsertRows();
  }
}

// Finds the entry by number, hidden or not; true means that it exists, not that a row was
// repainted. The filter is not applied again, so a shown row stays shown whatever its new text.
bool TMailListModel::ReplaceHead(const TMailHead& head) {
  for (size_t i = 0; i < all_.size(); ++i) {
    if (all_[i].number != head.number) continue;
    all_[i] = head;
    const int row =
        filtered_
            ? static_cast<int>(std::lower_bound(rows_.begin(), rows_.end(), i) - rows_.begin())
            : static_cast<int>(i);
    // For a hidden entry the search ends at the next shown one, or past the end; comparing Entry
    // keeps that neighbour from being reported. With rows_ 1, 4 and i = 2 it lands on row 1, whose
    // entry is 4.
    if (row < rowCount() && Entry(row) == i)
      emit dataChanged(index(row, 0), index(row, mailcol::kCount - 1));
    return true;
  }
  return false;
}

// Visible rows go first, range by range, each announced to the view; drop then clears out entries
// the filter hides. Numbers without an entry are appended to missing, which is not emptied first,
// and the result is missing.empty().
bool TMailListModel::RemoveNumbers(const std::vector<int32_t>& numbers,
                                   std::vector<int32_t>& missing) {
  std::unordered_set<int32_t> gone(numbers.begin(), numbers.end());
  // Visible rows to remove, in ascending order, grouped into ranges.
  std::vector<std::pair<int, int>> ranges;
  const int count = rowCount();
  for (int row = 0; row < count; ++row) {
    if (!gone.count(HeadAt(row).number)) continue;
    // Rows 2, 3, 4 and 7 give the ranges 2-4 and 7-7.
    if (!ranges.empty() && ranges.back().second == row - 1) {
      ranges.back().second = row;
    } else {
      ranges.emplace_back(row, row);
    }
  }
  std::unordered_set<int32_t> found;
  for (const TMailHead& head : all_) {
    if (gone.count(head.number)) found.insert(head.number);
  }
  for (int32_t number : numbers) {
    if (!found.count(number)) missing.push_back(number);
  }
  const auto drop = [&] {
    all_.erase(std::remove_if(all_.begin(), all_.end(),
                              [&](const TMailHead& h) { return gone.count(h.number) > 0; }),
               all_.end());
    if (filtered_) rows_ = FilterHeads(all_, filter_);
  };
  if (ranges.size() > kMaxRemovedRanges) {
    // A reset makes the view forget its selection and current row.
    beginResetModel();
    drop();
    endResetModel();
    return missing.empty();
  }
  // From the last range to the first, so that the earlier rows keep their numbers; the
  // entries themselves go in one pass at the end, hidden ones included.
  for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
    beginRemoveRows({}, it->first, it->second);
    if (filtered_) {
      // all_ is left whole here, so the positions still in rows_ stay right until drop.
      rows_.erase(rows_.begin() + it->first, rows_.begin() + it->second + 1);
    } else {
      all_.erase(all_.begin() + it->first, all_.begin() + it->second + 1);
    }
    endRemoveRows();
  }
  // Unfiltered, nothing is left to erase; filtered, the entries go now and rows_ is computed again
  // for the shifted positions.
  drop();
  return missing.empty();
}

}  // namespace kestrel::ui
