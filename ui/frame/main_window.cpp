#include "ui/frame/main_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QVBoxLayout>

#include "app/system_manager.h"
#include "settings/file_io.h"
#include "settings/keyring_password_store.h"
#include "settings/password_store.h"
#include "settings/setting_keys.h"
#include "settings/setting_values.h"
#include "settings/startup.h"
#include "settings/window_hub.h"
#include "ui/dialogs/find_dialog.h"
#include "ui/mailbox/mailbox_window.h"
#include "ui/shared/child_window.h"
#include "ui/shared/command_runner.h"
#include "ui/shared/text_convert.h"
#include "ui/shared/ui_window_hub.h"
#include "ui/shared/window_pump.h"

namespace kestrel::ui {

TMainWindow::TMainWindow(const std::string& settingsPath, TUiWindowHub& hub, TPrompt& prompt,
                         TWindowPump& pump, QWidget* parent)
    : QMainWindow(parent), hub_(hub), prompt_(prompt), pump_(pump) {
  setObjectName(QStringLiteral("F_main"));
  setWindowTitle(ToQt(kProgramTitle));
  manager_ = std::make_unique<TSystemManager>(settingsPath, hub_, prompt_);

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

  CreateMenus();
  CreateToolbar();
  CreateStatusBar();
  LayoutToolbar(manager_->Settings().largeButton);
  TransferMenuChanged();

  connect(mdiArea_, &QMdiArea::subWindowActivated, this, [this] { UpdateCommands(); });
  connect(&pump_, &TWindowPump::JobRunningChanged, this, &TMainWindow::OnJobRunning);
  hub_.SetFrame(this);
  UpdateCommands();
}

TMainWindow::~TMainWindow() {
  // The children go first, while the system manager they use still exists; they may
  // still talk to the hub as they go.
  mdiArea_->closeAllSubWindows();
  qDeleteAll(mdiArea_->subWindowList());
  tree_ = nullptr;
  hub_.SetFrame(nullptr);
}

void TMainWindow::CreateMailboxWindow() {
  find_ = new TFindDialog(this);
  tree_ = new TMailboxWindow(*manager_, *find_, this);
  tree_->SetMessagePopup(M_msg);
  mdiArea_->setActiveSubWindow(AddChild(tree_));
  tree_->RestoreLayout();
  M_edit_findagain->setEnabled(true);
  UpdateCommands();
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
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
  }
  raise();
  activateWindow();
}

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

void TMainWindow::ShowStatusText(const QString& text) { P_info->setText(text); }

void TMainWindow::CheckRequest() {
  // The automatic check never starts a run beside one under way.
  if (!pump_.JobRunning()) Run([this] { GetNewMail(); });
}

void TMainWindow::BoxCommand(int command, bool /*encrypt*/) {
  // Properties and encryption have no window yet; compressing needs none.
  if (command == 2) CompressCurrentBox();
}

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

void TMainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!placeRestored_) {
    placeRestored_ = true;
    Run([this] { RestorePlace(); });
  }
}

void TMainWindow::closeEvent(QCloseEvent* event) {
  Run([this] {
    SavePlace();
    if (tree_) tree_->SaveLayout();
  });
  mdiArea_->closeAllSubWindows();
  event->accept();
}

void TMainWindow::RestorePlace() {
  const std::vector<int> items = ReadWindowPlace(manager_->Setup().Read(setting::kMainPlace));
  if (items.empty()) return;
  TWindowPlace place;
  place.left = x();
  place.top = y();
  place.width = width();
  place.height = height();
  ApplyWindowPlace(items, place);
  switch (place.state) {
    case 1: showMinimized(); break;
    case 2: showMaximized(); break;
    default:
      if (place.width > 0 && place.height > 0) resize(place.width, place.height);
      move(place.left, place.top);
      break;
  }
}

void TMainWindow::SavePlace() {
  TWindowPlace place;
  place.state = isMinimized() ? 1 : isMaximized() ? 2 : 0;
  const QRect normal = place.state == 0 ? geometry() : normalGeometry();
  const QRect frame = frameGeometry();
  place.left = frame.x();
  place.top = frame.y();
  place.width = normal.width();
  place.height = normal.height();
  if (place.state != 0) {
    place.left = normal.x();
    place.top = normal.y();
  }
  manager_->Setup().Write(setting::kMainPlace, FormatWindowPlace(place));
}

}  // namespace kestrel::ui
