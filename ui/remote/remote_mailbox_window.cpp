/*
 * Lets the user pick a server, list its messages, mark them and have the marks carried out. The
 * marks and lists live in remote_, and the table only looks at them. Both server buttons go
 * through RunOnServer(), which runs remoteRun_ in the progress window; changes come back through
 * OnListChanged. A row of ServerList is also the index of its server in remote_, and all calls
 * rely on that.
 */
#include "ui/remote/remote_mailbox_window.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

#include "app/system_manager.h"
#include "resources/text_ids.h"
#include "settings/prompt.h"
#include "settings/setting_keys.h"
#include "settings/setting_values.h"
#include "transfer/remote_mailbox_run.h"
#include "ui/remote/remote_header_model.h"
#include "ui/shared/command_runner.h"
#include "ui/shared/setting_font.h"
#include "ui/shared/text_convert.h"
#include "ui/shared/window_pump.h"

namespace kestrel::ui {
namespace {

// The mark section keeps its width; the others take the message list's.
constexpr int kMarkWidth = 43;
// The message list's columns that this window shows, in the setting's order.
constexpr int kListFrom = 2;
// The setting holds six widths; those at 2 to 5 belong to the columns shown here.
constexpr size_t kListColumns = 6;

QPushButton* Button(QWidget* parent, uint32_t caption, const char* name) {
  auto* button = new QPushButton(T(caption), parent);
  button->setObjectName(QLatin1String(name));
  return button;
}

}  // namespace

TRemoteMailboxWindow::TRemoteMailboxWindow(const TTransferContext& context,
                                           const std::vector<int>& listWidths)
    : QDialog(context.parent), context_(context), run_(NewReceiveRun(context_)) {
  setObjectName(QStringLiteral("TF_RemotePOP"));
  setWindowTitle(T(text::kTitleRemoteMailboxManagement));
  // Built on the same run that RunOnServer() later hands to ProgressRunner(), so both work on one
  // receive run.
  remoteRun_ = std::make_unique<TRemoteMailboxRun>(*run_, remote_);
  remoteRun_->OnListChanged = [this](size_t server) {
    // A change to a server that is not selected needs no repaint: its list is fetched when its row
    // is chosen.
    if (static_cast<int>(server) == ServerList->currentRow()) ShowServer(ServerList->currentRow());
  };
  BuildLayout();
  ApplyColumnWidths(listWidths);
  const QIcon server = RemotePicture("bm_server");
  for (const TConnData& connection : remote_.Servers()) {
    // Items are added in the order of Servers() and must stay so: sorting the widget would send
    // commands to the wrong server.
    ServerList->addItem(new QListWidgetItem(server, ToQt(connection.name)));
  }
  // Connected before the first row is chosen, so that this choice already fills the message table.
  // Without servers no row is current and the table stays empty.
  connect(ServerList, &QListWidget::currentRowChanged, this, &TRemoteMailboxWindow::ShowServer);
  if (ServerList->count() > 0) ServerList->setCurrentRow(0);
}

TRemoteMailboxWindow::~TRemoteMailboxWindow() = default;

void TRemoteMailboxWindow::BuildLayout() {
  SB_OneServer = Button(this, text::kButtonFetchServerMailboxInformation, "SB_OneServer");
  SB_mark = Button(this, text::kButtonMarkMessages, "SB_mark");
  SB_doserver = Button(this, text::kButtonExecuteServer, "SB_doserver");
  SB_close = Button(this, text::kButtonClose, "SB_close");
  connect(SB_OneServer, &QPushButton::clicked, this,
          [this] { RunOnServer(TRemoteCommand::kListHeaders); });
  connect(SB_doserver, &QPushButton::clicked, this,
          [this] { RunOnServer(TRemoteCommand::kExecute); });
  connect(SB_mark, &QPushButton::clicked, this,
          [this] { OpenMarkMenu(SB_mark->mapToGlobal(SB_mark->rect().bottomLeft())); });
  connect(SB_close, &QPushButton::clicked, this, &QDialog::accept);

  PM_mark = new QMenu(this);
  PM_mark->setObjectName(QStringLiteral("PM_mark"));
  // The position in this table is the mark value itself, which picks the caption and is passed to
  // MarkSelected(). Reordering the entries would tie the actions to other marks. The addresses let
  // the loop fill the members.
  const std::pair<QAction**, const char*> items[] = {
      {&PM_AF, "PM_AF"}, {&PM_FND, "PM_FND"}, {&PM_FD, "PM_FD"}, {&PM_D, "PM_D"}};
  for (uint8_t mark = 0; mark < std::size(items); ++mark) {
    QAction* item = PM_mark->addAction(T(MarkText(mark)));
    item->setObjectName(QLatin1String(items[mark].second));
    item->setData(mark);
    connect(item, &QAction::triggered, this, [this, mark] { MarkSelected(mark); });
    *items[mark].first = item;
  }

  P_servers = new QLabel(T(text::kLabelServerConnections), this);
  P_servers->setObjectName(QStringLiteral("P_servers"));
  P_servers->setFrameShape(QFrame::Panel);
  ServerList = new QListWidget(this);
  ServerList->setObjectName(QStringLiteral("ServerList"));
  ServerList->setAccessibleName(T(text::kLabelServerConnections));
  ServerList->setMaximumWidth(180);
  P_servers->setBuddy(ServerList);

  model_ = new TRemoteHeaderModel(this);
  MsgList = new QTreeView(this);
  MsgList->setObjectName(QStringLiteral("MsgList"));
  MsgList->setAccessibleName(T(text::kTitleRemoteMailboxManagement));
  MsgList->setModel(model_);
  MsgList->setRootIsDecorated(false);
  MsgList->setUniformRowHeights(true);
  // Several messages can be selected and given a mark in one step.
  MsgList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  MsgList->setSelectionBehavior(QAbstractItemView::SelectRows);
  MsgList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  MsgList->setContextMenuPolicy(Qt::CustomContextMenu);
  // Otherwise the last column would stretch over the free space and lose the width set for it.
  MsgList->header()->setStretchLastSection(false);
  // For a scrolling view the position is given in viewport coordinates, so it is the viewport that
  // maps it; mapping from the view would be off by the header's height.
  connect(MsgList, &QTreeView::customContextMenuRequested, this,
          [this](const QPoint& at) { OpenMarkMenu(MsgList->viewport()->mapToGlobal(at)); });
  const QFont listFont = SettingFont(context_.manager.Setup(), TFontKind::kMailList);
  ServerList->setFont(listFont);
  MsgList->setFont(listFont);

  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {SB_OneServer, SB_mark, SB_doserver}) buttons->addWidget(button);
  buttons->addStretch();
  buttons->addWidget(SB_close);
  auto* servers = new QVBoxLayout;
  servers->setSpacing(0);
  servers->addWidget(P_servers);
  servers->addWidget(ServerList, 1);
  auto* lists = new QHBoxLayout;
  lists->addLayout(servers);
  lists->addWidget(MsgList, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addLayout(lists, 1);
  resize(760, 420);
}

void TRemoteMailboxWindow::ApplyColumnWidths(std::vector<int> widths) {
  // A caller without the message list's widths can pass an empty vector; any count other than six
  // makes the saved setting take over.
  if (widths.size() != kListColumns) {
    widths = ReadColumnWidths(context_.manager.Setup().Read(setting::kListHead), kListColumns, 100);
  }
  MsgList->header()->resizeSection(remotecol::kMark, kMarkWidth);
  for (int column = remotecol::kFrom; column < remotecol::kCount; ++column) {
    // Sender (column 1) takes width 2 + 1 - 1 = 2 and size (column 4) takes 5, the last of the
    // six. The lower limit of 20 keeps a column saved with width 0 visible and within reach of the
    // mouse.
    MsgList->header()->resizeSection(
        column, std::max(20, widths[static_cast<size_t>(kListFrom + column - remotecol::kFrom)]));
  }
}

void TRemoteMailboxWindow::ShowServer(int row) {
  // Row -1 means that no server is current and empties the table. Otherwise the model receives the
  // address of a list inside remote_, not a copy.
  model_->Show(row >= 0 ? &remote_.MarkList(static_cast<size_t>(row)) : nullptr);
}

void TRemoteMailboxWindow::OpenMarkMenu(const QPoint& at) {
  const bool selected = MsgList->selectionModel()->hasSelection();
  // With nothing selected the menu still opens, but with its entries greyed. Both the button and
  // the right click come through here, so the state is fresh each time.
  for (QAction* item : PM_mark->actions()) item->setEnabled(selected);
  PM_mark->exec(at);
}

void TRemoteMailboxWindow::MarkSelected(uint8_t mark) {
  const int server = ServerList->currentRow();
  if (server < 0) return;
  std::vector<size_t> rows;
  for (const QModelIndex& index : MsgList->selectionModel()->selectedRows()) {
    rows.push_back(static_cast<size_t>(index.row()));
  }
  // The selection reports rows in no promised order: clicking row 5 and then row 2 may give 5, 2.
  // Mark() receives them ascending.
  std::sort(rows.begin(), rows.end());
  const TRemoteMailbox::TMarkResult result =
      remote_.Mark(static_cast<size_t>(server), rows, mark);
  // Refreshed whatever the result, and before the warning, so the table behind the message box
  // already shows the marks as they stand.
  model_->MarksChanged();
  if (result == TRemoteMailbox::TMarkResult::kNoUidl) {
    context_.manager.Prompt().Ask(LoadText(text::kWarningServerNoRemoteControl),
                                  TMsgKind::kWarning, msgbtn::kOK);
  }
}

void TRemoteMailboxWindow::RunOnServer(TRemoteCommand command) {
  const int server = ServerList->currentRow();
  // The pump can deliver a click while another job runs; that click is dropped. The test must come
  // before the scope below, which itself marks a job as running.
  if (server < 0 || context_.pump.JobRunning()) return;
  TJobScope scope(context_.pump);
  RunCommand(context_.manager.Prompt(), [&] {
    // The runner refers to members of this window, which outlive the call. Lists that change on
    // the way reach the table through OnListChanged, so nothing is refreshed afterwards.
    remoteRun_->Run(static_cast<size_t>(server), command, ProgressRunner(context_, *run_));
  });
}

}  // namespace kestrel::ui
