/*
 * Builds the frame's widgets and the system manager, opens the MDI children and handles calls from
 * the hub and from later starts. Start-up has two steps: the constructor builds the frame and
 * attaches it to the hub, then CreateMailboxWindow adds the find dialog and the mailbox window.
 * Until the second step tree_ is null, and a mail address that arrives waits in pendingMailto_.
 * Viewers and compose windows go in through AddChild. At the end the children must be gone before
 * the system manager.
 */
#include "ui/frame/main_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QStatusBar>
#include <QVBoxLayout>

#include "app/compose_draft.h"
#include "app/system_manager.h"
#include "message/mailto_url.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/file_io.h"
#include "settings/keyring_password_store.h"
#include "settings/password_store.h"
#include "settings/startup.h"
#include "settings/window_hub.h"
#include "ui/dialogs/find_dialog.h"
#include "ui/compose/compose_window.h"
#include "ui/mailbox/mailbox_window.h"
#include "ui/progress/new_mail_alert.h"
#include "ui/shared/child_window.h"
#include "ui/shared/link_opener.h"
#include "ui/shared/command_runner.h"
#include "ui/shared/text_convert.h"
#include "ui/shared/ui_window_hub.h"
#include "ui/shared/window_pump.h"
#include "ui/viewer/message_window.h"

namespace kestrel::ui {

TMainWindow::TMainWindow(const TSettingsLocation& location, TUiWindowHub& hub, TPrompt& prompt,
                         TWindowPump& pump, QWidget* parent)
    : QMainWindow(parent), location_(location), hub_(hub), prompt_(prompt), pump_(pump) {
  setObjectName(QStringLiteral("F_main"));
  setWindowTitle(ToQt(kProgramTitle));
  manager_ = std::make_unique<TSystemManager>(location_.filePath, hub_, prompt_);
  notifier_ = std::make_unique<TBusNotifier>();

  auto* client = new QWidget(this);
  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  P_toolbar = new QWidget(client);
  P_toolbar->setObjectName(QStringLiteral("P_toolbar"));
  layout->addWidget(P_toolbar);
  mdiArea_ = new QMdiArea(client);
  mdiArea_->setObjectName(QStringLiteral("MdiArea"));
  mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  layout->addWidget(mdiArea_, 1);
  setCentralWidget(client);

  // LayoutToolbar places the buttons that CreateToolbar puts into buttons_ and reads the settings
  // of the manager made above, so it has to follow both.
  CreateMenus();
  CreateToolbar();
  CreateStatusBar();
  LayoutToolbar(manager_->Settings().largeButton);
  TransferMenuChanged();

  connect(mdiArea_, &QMdiArea::subWindowActivated, this, [this] { UpdateCommands(); });
  connect(&pump_, &TWindowPump::JobRunningChanged, this, &TMainWindow::OnJobRunning);
  // The hub learns of the frame only now that P_info, the MDI area and the menus exist, since a
  // call through it may use them at once.
  hub_.SetFrame(this);
  UpdateCommands();
  Run([this] { RestorePlace(); });
}

TMainWindow::~TMainWindow() {
  // The children go first, while the system manager they use still exists; they may
  // still talk to the hub as they go.
  mdiArea_->closeAllSubWindows();
  // Closing may leave a sub window in place, so the rest are deleted here. Left to the base class
  // they would go after manager_, a member that is destroyed once this body ends. subWindowList
  // returns a copy, so the deletions don't disturb the loop.
  qDeleteAll(mdiArea_->subWindowList());
  tree_ = nullptr;
  hub_.SetFrame(nullptr);
}

void TMainWindow::CreateMailboxWindow() {
  find_ = new TFindDialog(this);
  tree_ = new TMailboxWindow(*manager_, *find_, this);
  tree_->SetMessagePopup(M_msg);
  connect(tree_, &TMailboxWindow::OpenMessage, this, [this](const TMsgIdentify& message, bool compose) {
    if (compose) {
      OpenCompose({composemode::kEdit, manager_->Registry().PathOfName(message.mailboxName),
                   message.number});
    } else {
      OpenViewer(message);
    }
  });
  mdiArea_->setActiveSubWindow(AddChild(tree_));
  // With no layout to restore, treeFill_ becomes a null rectangle: the tree is to fill the area
  // but has been given no place yet. The filter watches the viewport from here on; an area already
  // on screen is filled at once.
  if (!tree_->RestoreLayout()) {
    treeFill_ = QRect();
    mdiArea_->viewport()->installEventFilter(this);
    if (mdiArea_->isVisible()) FillWorkArea();
  }
  ShowSortMarks();
  connect(tree_, &TMailboxWindow::UnreadChanged, this,
          [this](qulonglong unread) { ShowUnreadInTitle(unread); });
  // A signal sent before the connection above is lost, so the present total is read once here.
  ShowUnreadInTitle(tree_->TotalUnread());
  M_edit_findagain->setEnabled(true);
  UpdateCommands();
  OpenPendingMailto();
}

TMessageWindow* TMainWindow::OpenViewer(const TMsgIdentify& message) {
  auto* viewer = new TMessageWindow(*manager_, message);
  viewer->SetAddressBookDirectory(AddressBooks().directory);
  viewer->Links()->OpenMailto = [this](const QString& link) {
    Run([&] { OpenMailto(FromQt(link)); });
  };
  QMdiSubWindow* window = AddChild(viewer);
  window->move(window->x(), 10);
  mdiArea_->setActiveSubWindow(window);
  return viewer;
}

TComposeWindow* TMainWindow::OpenCompose(const TDraftSource& source) {
  auto* compose = new TComposeWindow(*manager_, AddressDirectory(location_), source);
  QMdiSubWindow* window = AddChild(compose);
  window->move(window->x(), 10);
  mdiArea_->setActiveSubWindow(window);
  return compose;
}

// Modes other than kNew work on the first selected message only: with 12 and 15 selected, in that
// order, the window opens on 12. Without a selection nothing opens. A new message starts from an
// empty source.
void TMainWindow::OpenCompose(int mode) {
  if (mode == composemode::kNew) {
    OpenCompose(TDraftSource{});
    return;
  }
  std::vector<int32_t> numbers;
  const std::optional<std::string> box = Selection(numbers);
  if (!box || numbers.empty()) return;
  THourglass hourglass;
  OpenCompose({mode, manager_->Registry().PathOfName(*box), numbers.front()});
}

void TMainWindow::OpenMailto(const std::string& url) {
  const std::optional<TMailtoMessage> message = ParseMailto(url);
  if (message) OpenCompose(TDraftSource{})->Prefill(*message);
}

// There is one slot: a second address that comes before the mailbox window exists replaces the
// first.
void TMainWindow::KeepMailto(const std::string& address) {
  pendingMailto_ = address;
  if (tree_) OpenPendingMailto();
}

void TMainWindow::OpenPendingMailto() {
  if (!pendingMailto_) return;
  // The address is copied out and cleared before the command runs, so a failure or a nested call
  // can't open it a second time.
  const std::string url = *pendingMailto_;
  pendingMailto_.reset();
  Run([&] { OpenMailto(url); });
}

QMdiSubWindow* TMainWindow::AddChild(QWidget* child) {
  QMdiSubWindow* window = mdiArea_->addSubWindow(child);
  child->show();
  return window;
}

void TMainWindow::StartedAgain(const std::vector<std::string>& args) {
  TCommandLine commandLine;
  commandLine.args = args;
  if (const std::optional<std::string> mailto = MailtoArgument(commandLine)) KeepMailto(*mailto);
  if (isMinimized()) {
    // Only the minimised bit is cleared, so a frame that was maximised before comes back
    // maximised.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
  }
  raise();
  activateWindow();
}

// Null when no sub window is active, and also when the active one holds a widget that isn't a
// TChildWindow, so callers must check.
TChildWindow* TMainWindow::ActiveChild() {
  QMdiSubWindow* window = mdiArea_->activeSubWindow();
  return window ? dynamic_cast<TChildWindow*>(window->widget()) : nullptr;
}

std::vector<TChildWindow*> TMainWindow::Children() {
  std::vector<TChildWindow*> children;
  for (QMdiSubWindow* window : mdiArea_->subWindowList(QMdiArea::CreationOrder)) {
    if (auto* child = dynamic_cast<TChildWindow*>(window->widget())) children.push_back(child);
  }
  return children;
}

void TMainWindow::SettingChanged(TSettingChange change) {
  switch (change) {
    case TSettingChange::kWordwrapOn:
    case TSettingChange::kWordwrapOff:
      M_edit_wordwrap->setChecked(change == TSettingChange::kWordwrapOn);
      break;
    case TSettingChange::kMailTitleShown:
    case TSettingChange::kMailTitleHidden:
      M_tools_title->setChecked(change == TSettingChange::kMailTitleShown);
      break;
    case TSettingChange::kMessageFont:
    case TSettingChange::kListFont: break;
  }
}

void TMainWindow::ShowUnreadInTitle(size_t unread) {
  setWindowTitle(unread == 0 ? ToQt(kProgramTitle)
                             : ToQt(LoadFormat(text::kTitleUnreadCount,
                                               {std::string_view(kProgramTitle),
                                                static_cast<int64_t>(unread)})));
}

void TMainWindow::ShowStatusText(const QString& text) { P_info->setText(text); }

void TMainWindow::CheckRequest() {
  // The automatic check never starts a run beside one under way.
  if (!pump_.JobRunning()) Run([this] { GetNewMail(); });
}

void TMainWindow::BoxCommand(int command, bool encrypt) {
  Run([&] {
    switch (command) {
      case kBoxProperties: ShowBoxProperties(); break;
      case kBoxCompress: CompressCurrentBox(); break;
      case kBoxLock: LockCurrentBox(encrypt); break;
      default: break;
    }
  });
}

// Built at first use, so the keyring isn't connected before a store is needed. passwords_ is
// declared after manager_ and is therefore destroyed before it; keep that order, as the store is
// made from the manager's setup.
TPasswordStore& TMainWindow::PasswordStore() {
  if (!passwords_) {
    const std::string directory = DirectoryOf(manager_->Setup().FileName());
    passwords_ =
        std::make_unique<TSettingsPasswordStore>(manager_->Setup(), directory, TKeyring::Connect());
  }
  return *passwords_;
}

void TMainWindow::Run(const std::function<void()>& command, bool hourglass) {
  RunCommand(prompt_, command, hourglass ? TCursor::kHourglass : TCursor::kNormal);
}

// The place and the layout are saved while the child windows are still open. Both are in one
// command, so if SavePlace throws, SaveLayout is skipped.
void TMainWindow::closeEvent(QCloseEvent* event) {
  Run([this] {
    SavePlace();
    if (tree_) tree_->SaveLayout();
  });
  mdiArea_->closeAllSubWindows();
  event->accept();
}

}  // namespace kestrel::ui
