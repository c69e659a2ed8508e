/*
 * Joins the mailbox outline, the filtered message list and the preview, and answers queries and
 * notices about messages from the rest of the program. A row chosen in the outline leads through
 * SelectBox to LoadCurrentBox, which reads, sorts and shows the mailbox; a row chosen in the list
 * queues ShowPreview, and the timer queues it again to catch up. currentBoxName_ and previewed_
 * say what is shown by name and number, since rows move with sorting, filtering and new mail.
 * Sorting and filtering block the selection's signals and restore the selection themselves.
 */
#include "ui/mailbox/mailbox_window.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <unordered_set>

#include "app/message_text_operations.h"
#include "app/message_view.h"
#include "app/system_manager.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/exception.h"
#include "settings/setting_keys.h"
#include "settings/setting_values.h"
#include "settings/window_hub.h"
#include "transfer/receive_run.h"
#include "ui/dialogs/find_dialog.h"
#include "ui/mailbox/box_outline.h"
#include "ui/mailbox/mail_header.h"
#include "ui/mailbox/mail_list_delegate.h"
#include "ui/mailbox/mail_list_model.h"
#include "ui/mailbox/mail_list_view.h"
#include "ui/mailbox/preview_pane.h"
#include "ui/shared/command_runner.h"
#include "ui/shared/frame_window.h"
#include "ui/shared/link_opener.h"
#include "ui/shared/setting_font.h"
#include "ui/shared/text_convert.h"

namespace kestrel::ui {
namespace {

constexpr int kDefaultColumnWidth = 40;
// A date as the list shows it, in the widest digits of most fonts.
const QString kWidestDate = QStringLiteral("0000-00-00 00:00");
// Text beyond this many bytes is not handed to the preview, where it would hold the
// window for seconds; the viewer shows such a message.
constexpr size_t kMaxPreviewBytes = 8u << 20;

// Header section of each sort key 0..6 (key 0 has none).
constexpr int kSectionOfKey[] = {-1,
                                 mailcol::kDate,
                                 mailcol::kAttr,
                                 mailcol::kSize,
                                 mailcol::kFrom,
                                 mailcol::kSubject,
                                 mailcol::kLabel};

// Runs the slot from the event loop, after the present handler has returned. The target is also
// the context, so a call still waiting is dropped when the window is destroyed.
void Post(QObject* target, void (TMailboxWindow::*slot)()) {
  QMetaObject::invokeMethod(
      target, [target, slot] { (static_cast<TMailboxWindow*>(target)->*slot)(); },
      Qt::QueuedConnection);
}

// The MDI sub-window around the window, when there is one: its place is the window's.
QWidget* PlaceWidget(QWidget* window) {
  auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
  return sub ? static_cast<QWidget*>(sub) : window;
}

}  // namespace

int SectionOfSortKey(int key) {
  return key >= 0 && key <= sortkey::kLabel ? kSectionOfKey[key] : -1;
}

// Inverse of SectionOfSortKey, searching the table from key 1 so that key 0's -1 is never matched.
// Section kSize, for instance, gives key 3; a section not in the table gives kNone.
int SortKeyOfSection(int section) {
  for (int key = 1; key <= sortkey::kLabel; ++key) {
    if (kSectionOfKey[key] == section) return key;
  }
  return sortkey::kNone;
}

TMailboxWindow::TMailboxWindow(TSystemManager& manager, TFindDialog& find, TFrameWindow* frame,
                               QWidget* parent)
    : QWidget(parent), manager_(manager), find_(find), frame_(frame) {
  setObjectName(QStringLiteral("TF_tree"));
  setProperty("tag", kTag);
  setWindowTitle(T(text::kLabelMailDirectory));
  // The order matters: the connections need the selection models that the setModel calls in
  // BuildLayout create, the date column is measured in the font set by ApplyFonts, and
  // BoxListChanged loads a mailbox with the sort order read just before.
  BuildLayout();
  ApplyFonts();
  ApplyColumnWidths(setting::kListHead.defaultValue);
  ApplyLabels();
  preview_->SetWordwrap(manager_.Settings().wordwrap);
  preview_->SetHeaderShown(manager_.Settings().showMailTitle);
  ConnectSignals();
  ReadSortOrder();
  BoxListChanged();
  // The first selection and the clock start once the window is up.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (boxModel_->rowCount() > 0 && !outline_->currentIndex().isValid()) SelectBox(0);
        timer_->start();
      },
      Qt::QueuedConnection);
}

TMailboxWindow::~TMailboxWindow() = default;

void TMailboxWindow::BuildLayout() {
  auto* leftPanel = new QWidget(this);
  leftPanel->setObjectName(QStringLiteral("LeftPanel"));
  auto* caption = new QLabel(T(text::kLabelMailbox), leftPanel);
  caption->setObjectName(QStringLiteral("LeftCaptionPanel"));
  caption->setFrameShape(QFrame::StyledPanel);
  outline_ = new TBoxOutline(leftPanel);
  boxModel_ = new TBoxListModel(this);
  outline_->setModel(boxModel_);
  caption->setBuddy(outline_);
  auto* leftLayout = new QVBoxLayout(leftPanel);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->setSpacing(0);
  leftLayout->addWidget(caption);
  leftLayout->addWidget(outline_, 1);

  auto* rightPanel = new QWidget(this);
  rightPanel->setObjectName(QStringLiteral("RightPanel"));
  filter_ = new QLineEdit(rightPanel);
  filter_->setObjectName(QStringLiteral("E_filter"));
  filter_->setPlaceholderText(T(text::kPlaceholderFilterMessageListSenderSubject));
  filter_->setAccessibleName(T(text::kPlaceholderFilterMessageListSenderSubject));
  filter_->setClearButtonEnabled(true);
  list_ = new TMailListView(rightPanel);
  listModel_ = new TMailListModel(this);
  list_->setModel(listModel_);
  list_->setItemDelegate(new TMailListDelegate(list_));
  auto* rightLayout = new QVBoxLayout(rightPanel);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->setSpacing(0);
  rightLayout->addWidget(filter_);
  rightLayout->addWidget(list_, 1);

  upper_ = new QSplitter(Qt::Horizontal, this);
  upper_->setObjectName(QStringLiteral("UpperPanel"));
  upper_->setChildrenCollapsible(false);
  upper_->addWidget(leftPanel);
  upper_->addWidget(rightPanel);
  upper_->setStretchFactor(1, 1);
  upper_->setSizes({140, 340});

  preview_ = new TPreviewPane(this);
  new TLinkOpener(preview_->Memo(), manager_.Setup(), manager_.Prompt());
  vertical_ = new QSplitter(Qt::Vertical, this);
  vertical_->setObjectName(QStringLiteral("H_Split"));
  vertical_->setChildrenCollapsible(false);
  vertical_->addWidget(upper_);
  vertical_->addWidget(preview_);
  // A larger window gives three fifths of its growth to the list: a first start, which
  // fills the frame, shows a screenful of rows above the preview.
  vertical_->setStretchFactor(0, 3);
  vertical_->setStretchFactor(1, 2);
  vertical_->setSizes({160, 100});

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(vertical_);

  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("Timer"));
  timer_->setInterval(static_cast<int>(TCheckState::kTimerIntervalMs));
  readTimer_ = new QTimer(this);
  readTimer_->setObjectName(QStringLiteral("ReadTimer"));
  readTimer_->setSingleShot(true);

  boxPopup_ = new QMenu(this);
  boxPopup_->setObjectName(QStringLiteral("PM_box"));
}

size_t TMailboxWindow::TotalUnread() const { return boxModel_->TotalUnread(); }

void TMailboxWindow::ConnectSignals() {
  const auto unreadChanged = [this] { emit UnreadChanged(boxModel_->TotalUnread()); };
  connect(boxModel_, &QAbstractItemModel::dataChanged, this, unreadChanged);
  connect(boxModel_, &QAbstractItemModel::modelReset, this, unreadChanged);
  // Every handler runs through the command runner: a failure is shown, never thrown on.
  const auto guarded = [this](auto&& handler) {
    // The handler is copied into the returned closure, which is called long after ConnectSignals
    // has ended.
    return [this, handler](auto&&... args) {
      RunCommand(manager_.Prompt(), [&] { handler(args...); });
    };
  };
  connect(timer_, &QTimer::timeout, this,
          [this] { RunCommand(manager_.Prompt(), [this] { TimerStep(); }); });
  connect(readTimer_, &QTimer::timeout, this, &TMailboxWindow::MarkPreviewRead);
  connect(outline_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          guarded([this](const QModelIndex& current, const QModelIndex&) {
            if (current.isValid()) SelectBox(current.row());
          }));
  connect(outline_, &TBoxOutline::MessagesDropped, this,
          guarded([this](int row) { DropOnBox(row); }));
  connect(outline_, &TBoxOutline::RightPressed, this,
          guarded([this](int row, const QPoint& at) { BoxPopup(row, at); }));
  // Both signals are needed: the selection can change without the current row moving, and the
  // other way round. When one click sends both, the second ShowPreview finds the number in
  // previewed_ and returns.
  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { Post(this, &TMailboxWindow::ShowPreview); });
  connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { Post(this, &TMailboxWindow::ShowPreview); });
  connect(list_->header(), &QHeaderView::sectionClicked, this,
          guarded([this](int section) { HeaderClicked(section); }));
  connect(list_, &QAbstractItemView::doubleClicked, this, [this] { OpenCurrentMsg(); });
  connect(list_, &TMailListView::EnterPressed, this, &TMailboxWindow::OpenCurrentMsg);
  connect(list_, &TMailListView::DeletePressed, this, &TMailboxWindow::DeleteSelected);
  connect(list_, &TMailListView::RightPressed, this, [this](const QPoint& at) {
    Post(this, &TMailboxWindow::ShowPreview);
    if (messagePopup_) messagePopup_->popup(at);
  });
  connect(filter_, &QLineEdit::textChanged, this,
          guarded([this](const QString& text) { FilterChanged(text); }));
}

void TMailboxWindow::ApplyFonts() {
  const QFont listFont = SettingFont(manager_.Setup(), TFontKind::kMailList);
  list_->setFont(listFont);
  outline_->setFont(listFont);
  preview_->SetTextFont(SettingFont(manager_.Setup(), TFontKind::kMessage));
}

void TMailboxWindow::ApplyColumnWidths(std::string_view value) {
  std::vector<int> widths = ReadColumnWidths(value, mailcol::kCount, kDefaultColumnWidth);
  // The shipped widths leave the date 40 pixels, which cut every date: until the user sets
  // the widths, the date gets room for a whole one in the list's font.
  if (value == setting::kListHead.defaultValue) {
    // Unread rows are bold, queued ones italic too.
    QFont font = list_->font();
    font.setBold(true);
    font.setItalic(true);
    // The style's text margin on both sides, plus 4 pixels to spare: a focus margin of 2 gives 2 *
    // (2 + 1) + 4 = 10.
    const int margins = 2 * (list_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 4;
    int& date = widths[static_cast<size_t>(mailcol::kDate)];
    date = std::max(date, QFontMetrics(font).horizontalAdvance(kWidestDate) + margins);
  }
  for (int i = 0; i < mailcol::kCount; ++i)
    list_->header()->resizeSection(i, widths[static_cast<size_t>(i)]);
}

void TMailboxWindow::ApplyLabels() {
  TLabelLook look;
  const TCachedSettings& settings = manager_.Settings();
  // Settings count labels from 0, the look from 1: label 1 is settings.labels[0] and
  // look.names[1]. The look has eight places, so kLabelCount must not exceed 7.
  for (int n = 1; n <= kLabelCount; ++n) {
    const TMsgLabelSetting& label = settings.labels[static_cast<size_t>(n - 1)];
    look.names[static_cast<size_t>(n)] = ToQt(label.name);
    look.colours[static_cast<size_t>(n)] =
        QColor(label.colour.Red(), label.colour.Green(), label.colour.Blue());
  }
  look.wholeRow = settings.labelRow;
  listModel_->SetLabelLook(std::move(look));
}

TBoxObject* TMailboxWindow::CurrentBox() const {
  const QModelIndex current = outline_->currentIndex();
  return current.isValid() ? boxModel_->BoxAt(current.row()) : nullptr;
}

// Loads the mailbox once on either path: a new row goes through the outline's signal and returns
// here as the current row, while the row already current sends no signal and is loaded directly,
// which also serves as a reload. Rows out of range are ignored.
void TMailboxWindow::SelectBox(int row) {
  if (row < 0 || row >= boxModel_->rowCount()) return;
  if (outline_->currentIndex().row() != row) {
    // The outline's current-row signal brings us back here.
    outline_->setCurrentIndex(boxModel_->index(row));
    return;
  }
  LoadCurrentBox();
}

void TMailboxWindow::LoadCurrentBox() {
  TBoxObject* box = CurrentBox();
  if (!box) return;
  currentBoxName_ = box->Name();
  // A number identifies a message only together with its mailbox, so the one last shown must not
  // pass for a message of this mailbox, nor may a waiting timer mark one as read.
  previewed_ = kNoMessage;
  readTimer_->stop();
  // Keeps clear from calling FilterChanged, which would filter and reselect in the old list; the
  // model drops its own filter text in SetHeads.
  const QSignalBlocker noFilterSignal(filter_);
  filter_->clear();
  // An encrypted mailbox is not read: list and preview are emptied, the status shows zeros and the
  // unread count in the outline is left as it was.
  if (boxModel_->IsEncrypted(outline_->currentIndex().row())) {
    QApplication::beep();
    listModel_->Clear();
    preview_->ClearPreview();
    ShowStatus();
    return;
  }
  const std::string_view name = box->Name();
  listModel_->SetFromCaption(name == LoadText(text::kInbox)    ? T(text::kLabelSender)
                             : name == LoadText(text::kOutbox) ? T(text::kLabelRecipient)
                                                               : T(text::kLabelOtherPartyName));
  THourglass hourglass;
  // The old list goes before the new one is read, so that the two are never held at once.
  listModel_->Clear();
  THeadList heads;
  box->Mailbox().LoadHeads(heads);
  // Sorted before SetHeads, so the view is not reset a further time by Sort.
  SortHeads(heads, sortKey_, ascending_);
  listModel_->SetHeads(std::move(heads));
  list_->Header()->ShowSortMark(SectionOfSortKey(sortKey_), ascending_);
  PostUpdateCommands();
  ShowStatus();
  boxModel_->SetUnread(outline_->currentIndex().row(), listModel_->UnreadCount());
}

// Both numbers cover the whole mailbox, hidden rows included, and so do not depend on the filter.
// Without a frame nothing is shown.
void TMailboxWindow::ShowStatus() {
  if (!frame_) return;
  frame_->ShowStatusText(
      T(text::kStatusTotalUnread, {static_cast<int64_t>(listModel_->AllHeads().size()),
                                   static_cast<int64_t>(listModel_->UnreadCount())}));
}

void TMailboxWindow::PostUpdateCommands() { manager_.Hub().UpdateCommands(); }

int TMailboxWindow::FocusedRow() const {
  const QModelIndex current = list_->currentIndex();
  return current.isValid() ? current.row() : -1;
}

std::vector<int32_t> TMailboxWindow::SelectedNumbers() const {
  QModelIndexList rows = list_->selectionModel()->selectedRows();
  // selectedRows promises no order; sorting gives the numbers in list order.
  std::sort(rows.begin(), rows.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  std::vector<int32_t> numbers;
  numbers.reserve(static_cast<size_t>(rows.size()));
  for (const QModelIndex& index : rows) numbers.push_back(listModel_->HeadAt(index.row()).number);
  return numbers;
}

void TMailboxWindow::FocusRow(int row, bool addToSelection) {
  const QModelIndex index = listModel_->index(row, 0);
  const auto command =
      addToSelection ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect;
  // Focus and selection change in one step, for the whole row. The row must exist, which the
  // callers see to.
  list_->selectionModel()->setCurrentIndex(index, command | QItemSelectionModel::Rows);
  list_->scrollTo(index);
}

// Shows the focused message unless it is shown already, so it can be queued freely. previewBusy_
// turns away calls that the event loop makes while a message is being decoded; the row focused
// meanwhile is picked up by a later timer tick.
void TMailboxWindow::ShowPreview() {
  TBoxObject* box = CurrentBox();
  const int row = FocusedRow();
  if (previewBusy_ || !box || row < 0 || !list_->selectionModel()->hasSelection()) return;
  // A copy: a box shown while decoding runs the event loop, and new mail may move the rows.
  const TMailHead head = listModel_->HeadAt(row);
  if (head.number == previewed_) return;
  // Set before decoding: a message that fails is reported once and not tried again at each tick.
  previewed_ = head.number;
  previewBusy_ = true;
  readTimer_->stop();
  // A failure ends inside RunCommand, so the lines below still run and previewBusy_ is cleared;
  // left set, it would stop all later previews.
  RunCommand(manager_.Prompt(), [&] {
    if (preview_->isVisible()) {
      const TMessageView view = ViewMessage(box->BasePath(), head.number, manager_.Prompt());
      TPreviewText text;
      text.from = ToQt(view.envelope.from.names);
      text.to = ToQt(view.envelope.to.names);
      text.subject = ToQt(view.envelope.subject);
      text.attachments = !view.attachments.empty();
      const std::string& body = view.body;
      // A body of exactly 8,388,608 bytes is still shown; one byte more gets the notice.
      text.body = body.size() > kMaxPreviewBytes
                      ? QStringLiteral("<<< ") + T(text::kNoticeMessageTooBigShowFull) +
                            QStringLiteral(" >>>")
                      : ToQt(body);
      // TimerStep sets skipText_ when the focus has moved on during decoding; the pane learns of
      // it through the second argument.
      preview_->Show(text, !skipText_);
    }
  });
  const int32_t marksReadAfter = manager_.Setup().Read(setting::kPreviewMarksRead);
  // The setting is in seconds, 3 giving 3000 milliseconds; 0 or less never marks.
  if (marksReadAfter > 0 && head.unread) readTimer_->start(marksReadAfter * 1000);
  PostUpdateCommands();
  previewBusy_ = false;
  skipText_ = false;
}

// Between the timer's start and its end the focus, the rows or the unread mark may have changed,
// so they are tested again and only the focused message that was last previewed is marked.
void TMailboxWindow::MarkPreviewRead() {
  const int row = FocusedRow();
  if (row < 0 || listModel_->HeadAt(row).number != previewed_ || !listModel_->HeadAt(row).unread)
    return;
  RunCommand(manager_.Prompt(),
             [&] { manager_.Operations().SetUnread(currentBoxName_, {previewed_}, 0); });
}

void TMailboxWindow::TimerStep() {
  // Comes first, so that a held key or an empty selection, which end the step early, cannot put it
  // off.
  AutoCheckTick(manager_);
  if (list_->KeyHeld()) return;
  const int row = FocusedRow();
  if (row < 0 || !list_->selectionModel()->hasSelection()) {
    // HasText limits this to the first tick after the selection went; previewed_ is reset so that
    // choosing the same message again shows it.
    if (preview_->HasText()) {
      preview_->ClearPreview();
      previewed_ = kNoMessage;
      PostUpdateCommands();
    }
    return;
  }
  // True when this tick arrives while ShowPreview is still decoding an earlier row, whose text is
  // then out of date. The call queued below returns at once if decoding still goes on, and a later
  // tick repeats it.
  if (previewBusy_ && listModel_->HeadAt(row).number != previewed_) skipText_ = true;
  Post(this, &TMailboxWindow::ShowPreview);
}

void TMailboxWindow::HeaderClicked(int section) {
  int key = sortKey_;
  bool ascending = ascending_;
  // Sorted by date ascending, a click on the date gives descending; a click on the size then sorts
  // by size, still descending. With key 0 the marked section is -1, so a click picks a new key.
  if (section == SectionOfSortKey(sortKey_)) {
    ascending = !ascending;
  } else {
    key = SortKeyOfSection(section);
  }
  SortKeepingSelection(key, ascending);
}

void TMailboxWindow::SortKeepingSelection(int key, bool ascending) {
  sortKey_ = key;
  ascending_ = ascending;
  // The focus stays on the same row position, while the selection follows the messages by number
  // to their new rows.
  const int focus = FocusedRow();
  const std::vector<int32_t> numbers = SelectedNumbers();
  {
    // The reset and the restoring would otherwise send selection changes to the preview. As the
    // view does not hear of them either, it is repainted by hand below.
    const QSignalBlocker quiet(list_->selectionModel());
    listModel_->Sort(key, ascending);
    RestoreSelection(focus, numbers);
  }
  list_->Header()->ShowSortMark(SectionOfSortKey(key), ascending);
  list_->viewport()->update();
}

// Callers block the selection's signals around this. A focus row out of range leaves no current
// row, and numbers no longer shown simply drop out of the selection.
void TMailboxWindow::RestoreSelection(int focusRow, const std::vector<int32_t>& numbers) {
  QItemSelectionModel* selection = list_->selectionModel();
  selection->clear();
  if (focusRow >= 0 && focusRow < listModel_->rowCount()) {
    // NoUpdate moves the focus without selecting that row, which may not be among the numbers.
    selection->setCurrentIndex(listModel_->index(focusRow, 0), QItemSelectionModel::NoUpdate);
  }
  if (numbers.empty()) return;
  const std::unordered_set<int32_t> wanted(numbers.begin(), numbers.end());
  QItemSelection rows;
  const int count = listModel_->rowCount();
  for (int row = 0; row < count;) {
    if (!wanted.count(listModel_->HeadAt(row).number)) {
      ++row;
      continue;
    }
    // Adjacent rows become one range: rows 2, 3, 4 and 9 give 2-4 and 9-9, so select gets few
    // ranges instead of one for each row.
    const int first = row;
    while (row < count && wanted.count(listModel_->HeadAt(row).number)) ++row;
    rows.select(listModel_->index(first, 0), listModel_->index(row - 1, mailcol::kCount - 1));
  }
  selection->select(rows, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TMailboxWindow::FilterChanged(const QString& text) {
  const int focus = FocusedRow();
  // Unlike in sorting, the focus follows its message here. When the filter hides it, RowOf gives
  // -1 and no row is current.
  const int32_t focused = focus >= 0 ? listModel_->HeadAt(focus).number : kNoMessage;
  const std::vector<int32_t> numbers = SelectedNumbers();
  {
    const QSignalBlocker quiet(list_->selectionModel());
    listModel_->SetFilter(FromQt(text));
    RestoreSelection(focused == kNoMessage ? -1 : listModel_->RowOf(focused), numbers);
  }
  if (list_->currentIndex().isValid()) list_->scrollTo(list_->currentIndex());
  list_->viewport()->update();
}

bool TMailboxWindow::QueryCommand(TCommandQuery query) {
  switch (query) {
    case TCommandQuery::kUndo:
    case TCommandQuery::kPaste:
    case TCommandQuery::kCut: return false;
    case TCommandQuery::kCopy:
      return preview_->isVisible() && preview_->Memo()->textCursor().hasSelection();
    case TCommandQuery::kSelected: return list_->selectionModel()->hasSelection();
  }
  return false;
}

std::optional<std::string> TMailboxWindow::GetCurrentBox() {
  if (!CurrentBox()) return std::nullopt;
  return currentBoxName_;
}

// The selected numbers are appended to what the caller already has, in list order. An empty
// selection still returns the mailbox, so emptiness shows in numbers alone; no value means no
// current mailbox.
std::optional<TMsgIdentify> TMailboxWindow::GetSelectedMsgs(std::vector<int32_t>& numbers) {
  if (!CurrentBox()) return std::nullopt;
  const std::vector<int32_t> selected = SelectedNumbers();
  numbers.insert(numbers.end(), selected.begin(), selected.end());
  return TMsgIdentify{currentBoxName_, kNoMessage};
}

void TMailboxWindow::RecountBox(std::string_view name) {
  boxModel_->Recount(boxModel_->RowOfName(name));
}

// Brings the shown list into line with a change in its mailbox without loading it again. For
// another mailbox, or an encrypted one, only the outline's count is renewed.
void TMailboxWindow::UpdateMsgsDisplay(TMsgsChange change, const TMsgsIdentify& messages) {
  RunCommand(manager_.Prompt(), [&] {
    if (!messages.numbers) return;
    TBoxObject* box = CurrentBox();
    if (!box || messages.mailboxName != currentBoxName_ ||
        boxModel_->IsEncrypted(outline_->currentIndex().row())) {
      RecountBox(messages.mailboxName);
      return;
    }
    const std::vector<int32_t>& numbers = *messages.numbers;
    std::vector<int32_t> missing;
    switch (change) {
      case TMsgsChange::kChanged:
        for (int32_t number : numbers) {
          TMailHead head;
          if (!box->Mailbox().ReadHead(number, head) || !listModel_->ReplaceHead(head))
            missing.push_back(number);
        }
        break;
      case TMsgsChange::kRemoved: listModel_->RemoveNumbers(numbers, missing); break;
      case TMsgsChange::kAdded:
        for (size_t k = 0; k < numbers.size(); ++k) {
          TMailHead head;
          if (!box->Mailbox().ReadHead(numbers[k], head)) {
            missing.push_back(numbers[k]);
            continue;
          }
          // The k-th number goes to row k of the whole list: 21, 20 land at rows 0 and 1, above
          // the older messages whatever the sort order, until the next sort or load.
          listModel_->InsertHead(static_cast<int>(k), std::move(head));
          if (k == 0) list_->scrollToTop();
        }
        break;
    }
    // Each missing number brings a warning of its own, after the list has been changed.
    for (int32_t number : missing) {
      manager_.Prompt().Ask(LoadFormat(text::kErrorMessageNotFound, {int64_t{number}}),
                            TMsgKind::kWarning, msgbtn::kOK);
    }
    ShowStatus();
    boxModel_->SetUnread(outline_->currentIndex().row(), listModel_->UnreadCount());
  });
}

void TMailboxWindow::SettingChanged(TSettingChange change) {
  switch (change) {
    case TSettingChange::kMessageFont:
    case TSettingChange::kListFont: ApplyFonts(); break;
    case TSettingChange::kWordwrapOn:
    case TSettingChange::kWordwrapOff:
      preview_->SetWordwrap(change == TSettingChange::kWordwrapOn);
      break;
    case TSettingChange::kMailTitleShown:
    case TSettingChange::kMailTitleHidden:
      preview_->SetHeaderShown(change == TSettingChange::kMailTitleShown);
      break;
  }
}

void TMailboxWindow::RefreshMsg(const TMsgIdentify& message) {
  const int row = FocusedRow();
  if (message.mailboxName != currentBoxName_ || row < 0 ||
      listModel_->HeadAt(row).number != message.number)
    return;
  // Without this ShowPreview would take the message as shown already and return.
  previewed_ = kNoMessage;
  Post(this, &TMailboxWindow::ShowPreview);
}

void TMailboxWindow::BoxListChanged() {
  RunCommand(manager_.Prompt(), [&] {
    TBoxList boxes;
    manager_.Registry().BuildBoxList(boxes);
    {
      const QSignalBlocker quiet(outline_->selectionModel());
      boxModel_->SetBoxes(std::move(boxes));
    }
    // An empty box list leaves SelectBox nothing to do, so the old name and rows are dropped here;
    // notices for the old mailbox then no longer match.
    currentBoxName_.clear();
    listModel_->Clear();
    SelectBox(0);  // loads the first mailbox once, through the outline's current row
  });
}

void TMailboxWindow::BoxStateChanged() {
  RunCommand(manager_.Prompt(), [&] {
    for (int row = 0; row < boxModel_->rowCount(); ++row) boxModel_->Recount(row);
    // Loaded again because the list must be emptied when its mailbox has become encrypted and
    // filled when it no longer is.
    LoadCurrentBox();
  });
}

// False leaves the message untouched and means that another mailbox is meant. True with kNoMessage
// means that there is no neighbour: from row 9, the last of 10, forward gives 10, which is out of
// range. Neighbours are taken among the shown rows.
bool TMailboxWindow::NeighbourMsg(bool forward, TMsgIdentify& message) {
  if (message.mailboxName != currentBoxName_) return false;
  const int row = listModel_->RowOf(message.number);
  const int target = row < 0 ? -1 : row + (forward ? 1 : -1);
  message.number = target >= 0 && target < listModel_->rowCount()
                       ? listModel_->HeadAt(target).number
                       : kNoMessage;
  return true;
}

int TMailboxWindow::StepMsg(bool forward) {
  const int focus = FocusedRow();
  const int target = focus + (forward ? 1 : -1);
  // The focus is tested by itself: without a current row, -1 + 1 would be row 0 and count as a
  // step.
  if (focus < 0 || target < 0 || target >= listModel_->rowCount()) return -1;
  FocusRow(target, false);
  return 0;
}

// Reads the mailbox again in the new order, so selection and filter start afresh; a click on the
// header sorts in place instead.
void TMailboxWindow::SetSortOrder(int key, bool ascending) {
  RunCommand(manager_.Prompt(), [&] {
    sortKey_ = key;
    ascending_ = ascending;
    LoadCurrentBox();
  });
}

void TMailboxWindow::FindNext() {
  RunCommand(manager_.Prompt(), [&] {
    TBoxObject* box = CurrentBox();
    const std::string text = find_.Text();
    if (!box || listModel_->rowCount() == 0 || text.empty()) return;
    THourglass hourglass;
    // Starts behind the focused row, or at row 0 without one, and does not wrap round.
    const int first = FocusedRow() + 1;
    std::vector<int32_t> numbers;
    for (int row = first; row < listModel_->rowCount(); ++row)
      numbers.push_back(listModel_->HeadAt(row).number);
    const TFindOutcome found =
        FindFirst(box->BasePath(), numbers, {text, find_.MatchCase(), find_.HeadersOnly()});
    if (found.undecodable > 0 && frame_)
      frame_->ShowStatusText(ToQt(UndecodableNote(found.undecodable)));
    if (found.hit) {
      // The hit is a position in numbers, which began at first: focus 4, first 5 and hit 2 give
      // row 7.
      FocusRow(first + static_cast<int>(*found.hit), true);
      Post(this, &TMailboxWindow::ShowPreview);
      return;
    }
    manager_.Prompt().Ask(LoadText(text::kNoticeNothingFound), TMsgKind::kInformation, msgbtn::kOK);
  });
}

void TMailboxWindow::SetMessagePopup(QMenu* popup) { messagePopup_ = popup; }

void TMailboxWindow::OpenCurrentMsg() {
  const int row = FocusedRow();
  if (row < 0) return;
  // Refers into the model's list, so it must not be used after the signal, whose receivers may
  // change that list.
  const TMailHead& head = listModel_->HeadAt(row);
  const bool compose = head.state == sendstate::kQueued || head.state == sendstate::kSaved;
  emit OpenMessage(TMsgIdentify{currentBoxName_, head.number}, compose);
  PostUpdateCommands();
}

void TMailboxWindow::DeleteSelected() {
  const std::vector<int32_t> numbers = SelectedNumbers();
  if (numbers.empty() || !CurrentBox()) return;
  RunCommand(
      manager_.Prompt(),
      [&] {
        // Deleting is a move to the trash box, and no question is asked here.
        manager_.Operations().TransferMessages(currentBoxName_, numbers, LoadText(text::kTrashBox));
      },
      TCursor::kHourglass);
}

void TMailboxWindow::DropOnBox(int row) {
  TBoxObject* target = boxModel_->BoxAt(row);
  if (!target) return;
  if (boxModel_->IsEncrypted(row)) {
    manager_.Prompt().Ask(LoadText(text::kErrorMailCannotMovedIntoEncrypted), TMsgKind::kWarning,
                          msgbtn::kOK);
    return;
  }
  // Taken before the question, so the answer applies to the messages selected at the drop.
  const std::vector<int32_t> numbers = SelectedNumbers();
  if (numbers.empty()) return;
  // The name, not the entry: the outline may be rebuilt while the question waits.
  const std::string targetName = target->Name();
  if (manager_.Prompt().Ask(
          LoadFormat(text::kConfirmMoveSelectedMessagesMailbox, {std::string_view(targetName)}),
          TMsgKind::kConfirmation, msgbtn::kYesNo) != msgresult::kYes) {
    return;
  }
  RunCommand(
      manager_.Prompt(),
      [&] { manager_.Operations().TransferMessages(currentBoxName_, numbers, targetName); },
      TCursor::kHourglass);
}

void TMailboxWindow::BoxPopup(int row, const QPoint& globalPos) {
  // The frame's command is given no mailbox, so the clicked one is made current first. A row
  // already current is loaded again.
  SelectBox(row);
  TBoxObject* box = boxModel_->BoxAt(row);
  if (!box) return;
  const bool encrypted = boxModel_->IsEncrypted(row);
  boxPopup_->clear();
  // The state is captured by value when the menu opens. For kBoxLock the flag is true to encrypt
  // and false to decrypt; the other two commands are enabled only on an unencrypted mailbox and so
  // pass true.
  const auto command = [this, encrypted](int code) {
    return [this, code, encrypted] {
      if (frame_) frame_->BoxCommand(code, !encrypted);
    };
  };
  QAction* encrypt = boxPopup_->addAction(T(encrypted ? text::kMenuDecrypt : text::kMenuEncrypt),
                                          this, command(kBoxLock));
  encrypt->setObjectName(QStringLiteral("M_box_encrypt"));
  encrypt->setData(encrypted ? 1 : 0);
  encrypt->setEnabled(!TBoxRegistry::IsSystemBox(box->Name()));
  boxPopup_->addSeparator();
  QAction* compress = boxPopup_->addAction(T(text::kMenuCompress), this, command(kBoxCompress));
  compress->setObjectName(QStringLiteral("M_box_compress"));
  compress->setEnabled(!encrypted);
  boxPopup_->addSeparator();
  QAction* property = boxPopup_->addAction(T(text::kMenuProperties), this, command(kBoxProperties));
  property->setObjectName(QStringLiteral("M_box_property"));
  property->setEnabled(!encrypted);
  boxPopup_->popup(globalPos);
}

// Returns whether a saved window place was found; without one the window is not moved. Column
// widths and panes are restored either way.
bool TMailboxWindow::RestoreLayout() {
  TSetupManager& setup = manager_.Setup();
  QWidget* placed = PlaceWidget(this);
  TWindowPlace place{0, placed->x(), 0, placed->width(), placed->height()};
  const std::vector<int> items = ReadWindowPlace(setup.Read(setting::kListWinPlace));
  ApplyWindowPlace(items, place);
  // The geometry goes in before the state, so that it becomes the size the window returns to from
  // minimised or maximised.
  if (!items.empty()) placed->setGeometry(place.left, place.top, place.width, place.height);
  if (!items.empty() && place.state == 1) placed->showMinimized();
  if (!items.empty() && place.state == 2) placed->showMaximized();
  ApplyColumnWidths(setup.Read(setting::kListHead));
  const std::vector<int> panes = ReadColumnWidths(setup.Read(setting::kListPanes), 4, 0);
  // A pair with a size of 0 or less is skipped and the splitter keeps its sizes. The first two
  // numbers belong to the outline and the list, the last two to the upper part and the preview.
  if (panes[0] > 0 && panes[1] > 0) upper_->setSizes({panes[0], panes[1]});
  if (panes[2] > 0 && panes[3] > 0) vertical_->setSizes({panes[2], panes[3]});
  return !items.empty();
}

void TMailboxWindow::ReadSortOrder() {
  const std::vector<int> sort = ReadColumnWidths(manager_.Setup().Read(setting::kListSort), 2, -1);
  // Each value is checked alone, and one out of range leaves its member as it is; the default of
  // -1 fails both tests. The pair 3 and 0 means by size, descending.
  if (sort[0] >= sortkey::kNone && sort[0] <= sortkey::kLabel) sortKey_ = sort[0];
  if (sort[1] == 0 || sort[1] == 1) ascending_ = sort[1] == 1;
}

std::vector<int> TMailboxWindow::ColumnWidths() const {
  std::vector<int> widths;
  for (int i = 0; i < mailcol::kCount; ++i) widths.push_back(list_->header()->sectionSize(i));
  return widths;
}

void TMailboxWindow::SaveLayout() {
  const std::vector<int> widths = ColumnWidths();
  const QList<int> upper = upper_->sizes();
  const QList<int> vertical = vertical_->sizes();
  TSetupManager& setup = manager_.Setup();
  const QWidget* placed = PlaceWidget(this);
  const int state = placed->isMinimized() ? 1 : placed->isMaximized() ? 2 : 0;
  // A minimised or maximised window saves the place it returns to; its present rectangle would
  // otherwise become the normal size when the layout is restored.
  const QRect normal = placed->isMinimized() || placed->isMaximized() ? placed->normalGeometry()
                                                                      : placed->geometry();
  setup.Write(setting::kListWinPlace,
              FormatWindowPlace({state, normal.x(), normal.y(), normal.width(), normal.height()}));
  setup.Write(setting::kListHead, FormatColumnWidths(widths));
  // value gives 0 for a missing pane, which RestoreLayout skips.
  setup.Write(setting::kListPanes, FormatColumnWidths({upper.value(0), upper.value(1),
                                                       vertical.value(0), vertical.value(1)}));
  setup.Write(setting::kListSort, FormatColumnWidths({sortKey_, ascending_ ? 1 : 0}));
}

}  // namespace kestrel::ui

namespace kestrel::ui {

// Closing the mailbox window only minimises it: it lives as long as the program.
bool TMailboxWindow::event(QEvent* event) {
  // The sub-window becomes the parent only when the window is put into it, so the filter is
  // attached at the change of parent and not in the constructor.
  if (event->type() == QEvent::ParentChange) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->installEventFilter(this);
  }
  return QWidget::event(event);
}

bool TMailboxWindow::eventFilter(QObject* watched, QEvent* event) {
  // Comparing with the present parent leaves a former sub-window alone. ignore refuses the close,
  // and returning true keeps the event from the sub-window, which would otherwise handle it and
  // close.
  if (event->type() == QEvent::Close && watched == parentWidget()) {
    event->ignore();
    parentWidget()->showMinimized();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace kestrel::ui
