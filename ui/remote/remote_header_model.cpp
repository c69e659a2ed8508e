/*
 * Presents the core's header list as a flat table without copying it: the model keeps a pointer
 * and formats a cell whenever the view asks. Show() exchanges or refreshes the whole list, while
 * MarksChanged() repaints just the mark column. Mark values index both the pictures and the texts,
 * so these tables have to keep the same order.
 */
#include "ui/remote/remote_header_model.h"

#include "message/date_text.h"
#include "resources/text_ids.h"
#include "ui/shared/text_convert.h"

// Resources of a static library are registered by hand, outside any namespace.
static void InitRemotePictures() { Q_INIT_RESOURCE(remote); }

namespace kestrel::ui {

QIcon RemotePicture(const char* name) {
  // A static local is initialised once, so the resource is registered at the first picture asked
  // for and not again.
  static const bool registered = (InitRemotePictures(), true);
  (void)registered;
  return QIcon(QStringLiteral(":/remote/pictures/%1.svg").arg(QLatin1String(name)));
}

uint32_t MarkText(uint8_t mark) {
  constexpr uint32_t kTexts[] = {text::kMarkAlreadyDownloaded, text::kMarkDownloadDoNotDelete,
                                 text::kMarkDownloadDelete, text::kMarkDelete};
  // An unknown mark falls back to entry 0: mark 3 gives the delete text, mark 4 the already
  // downloaded one.
  return kTexts[mark < std::size(kTexts) ? mark : 0];
}

TRemoteHeaderModel::TRemoteHeaderModel(QObject* parent)
    : QAbstractTableModel(parent),
      marks_{RemotePicture("rm_fetched"), RemotePicture("rm_fnd"), RemotePicture("rm_fd"),
             RemotePicture("rm_d")} {}

void TRemoteHeaderModel::Show(const std::vector<TMsgHeader>* headers) {
  // The reset makes views drop their selection and read the row count anew. The vector is not
  // copied, so it must live until the next Show().
  beginResetModel();
  headers_ = headers;
  endResetModel();
}

void TRemoteHeaderModel::MarksChanged() {
  // An empty list has no last row to name, so nothing is emitted. No reset is used here, which
  // keeps the user's selection.
  if (rowCount() > 0) emit dataChanged(index(0, remotecol::kMark), index(rowCount() - 1, remotecol::kMark));
}

int TRemoteHeaderModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !headers_ ? 0 : static_cast<int>(headers_->size());
}

int TRemoteHeaderModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : remotecol::kCount;
}

QVariant TRemoteHeaderModel::data(const QModelIndex& index, int role) const {
  // The row is checked against the list as it is now, as the core may have shortened it since the
  // view made the index.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const TMsgHeader& header = (*headers_)[static_cast<size_t>(index.row())];
  // The same fallback as in MarkText(), so picture and text agree.
  const uint8_t mark = header.Mark < marks_.size() ? header.Mark : 0;
  if (index.column() == remotecol::kMark) {
    if (role == Qt::DecorationRole) return marks_[mark];
    if (role == Qt::AccessibleTextRole || role == Qt::ToolTipRole) return T(MarkText(mark));
    return {};
  }
  if (role != Qt::DisplayRole) return {};
  switch (index.column()) {
    case remotecol::kFrom: return ToQt(header.From);
    case remotecol::kSubject: return ToQt(header.Subject);
    case remotecol::kDate: {
      char text[kMaxDateText];
      // PutDateText() returns the end of what it wrote; the difference is the length, so no
      // terminator is relied on.
      return QString::fromLatin1(text, PutDateText(text, header.Date, TDateForm::kMinute) - text);
    }
    case remotecol::kSize: return QString::number(header.Size);
    default: return {};
  }
}

QVariant TRemoteHeaderModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  constexpr uint32_t kTitles[] = {text::kColumnMark, text::kLabelSender, text::kLabelSubject,
                                  text::kLabelDate, text::kColumnSize};
  return section >= 0 && section < remotecol::kCount ? T(kTitles[section]) : QVariant();
}

}  // namespace kestrel::ui
