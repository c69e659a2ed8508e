#pragma once
// TMainWindow: the program's frame. An MDI area holds the mailbox window, the viewers and the
// compose windows; above it the main menu and the toolbar, below it the status bar. The
// frame creates the system manager (which reads the settings) and destroys it when it
// goes, so the cached settings are written back then; it keeps its place in
// "Window Position"/"Main" between runs: applied before the window is first shown, so that a
// window manager puts the frame where it was (a place moved after showing would place the
// contents there, and the frame creep by its title bar at every start). A first start takes
// a share of the screen and the mailbox window fills the work area, and goes on filling it
// as the frame is resized until the user gives it a place of its own.
//
// Every command runs through the command runner, so a failure is shown through the
// prompt and the window goes on. The menus are enabled by the rules of app/main_menu_rules
// each time one opens and whenever a window asks for UpdateCommands; items whose windows
// do not exist yet stay disabled. While a transfer runs, the commands that would start
// another job are off.

#include <QMainWindow>
#include <QRect>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "settings/msg_identify.h"
#include "settings/startup.h"
#include "ui/addressbook/address_books.h"
#include "ui/shared/frame_window.h"

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPrinter;
class QToolButton;
class QWidget;

namespace kestrel {
struct TDraftSource;
class TPasswordStore;
class TPrompt;
class TSystemManager;
}  // namespace kestrel

namespace kestrel::ui {

class TComposeWindow;
class TDesktopNotifier;
class TFindDialog;
class TMailboxWindow;
class TMessageWindow;
class TUiWindowHub;
class TWindowPump;

class TMainWindow final : public QMainWindow, public TFrameWindow {
  Q_OBJECT

 public:
  // Creates the system manager on the settings file of `location` and attaches itself to
  // `hub`.
  TMainWindow(const TSettingsLocation& location, TUiWindowHub& hub, TPrompt& prompt,
              TWindowPump& pump, QWidget* parent = nullptr);
  ~TMainWindow() override;

  TSystemManager& Manager() { return *manager_; }
  QMdiArea* MdiArea() const { return mdiArea_; }
  // Opens `child` (a widget that also implements TChildWindow) as an MDI child.
  QMdiSubWindow* AddChild(QWidget* child);

  // A message viewer on `message`, active in front of the others.
  TMessageWindow* OpenViewer(const TMsgIdentify& message);

  // The long-lived windows made after the frame at start-up: the find dialog and the
  // mailbox window, whose message popup is a copy of the message menu.
  void CreateMailboxWindow();
  TMailboxWindow* MailboxWindow() const { return tree_; }

  // A compose window on `source` (app/compose_draft.h), active in front of the others.
  TComposeWindow* OpenCompose(const TDraftSource& source);
  // A new message to the recipients, subject and body of a "mailto:" link.
  void OpenMailto(const std::string& url);

  // A "mailto:" address handed to the program: a compose window opens on it as soon as
  // the mailbox window is there (at once when it is).
  void KeepMailto(const std::string& address);
  const std::optional<std::string>& PendingMailto() const { return pendingMailto_; }
  // A later start handed over its arguments: the frame keeps a mail address among them
  // and comes forward (restored when minimised, otherwise raised).
  void StartedAgain(const std::vector<std::string>& args);

  // Where the address books are, for the windows that show them.
  TAddressBooks AddressBooks() const;
  // The file File › Import takes (kind TImportKind); replaced by the tests. Unset, an
  // open-file dialog asks.
  std::function<QString(int kind)> ChooseImportFile;

  // Large (65 x 39, with captions) or small (32 x 24, pictures only) toolbar buttons.
  void LayoutToolbar(bool large);

  // TFrameWindow.
  TChildWindow* ActiveChild() override;
  std::vector<TChildWindow*> Children() override;
  void SettingChanged(TSettingChange change) override;
  void TransferMenuChanged() override;
  void UpdateCommands() override;
  void CheckRequest() override;
  void SendOne(int32_t number) override;
  void ShowStatusText(const QString& text) override;
  void BoxCommand(int command, bool encrypt) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Construction, one part each.
  void CreateMenus();
  QMenu* CreateFileMenu();
  QMenu* CreateEditMenu();
  QMenu* CreateViewMenu();
  QMenu* CreateMessageMenu();
  QMenu* CreateBoxMenu();
  QMenu* CreateToolsMenu();
  QMenu* CreateWindowMenu();
  QMenu* CreateHelpMenu();
  void CreateToolbar();
  void CreateStatusBar();
  // A menu item: text `textNumber`, an object name, and its command run through the
  // command runner. Items without a command wait for a window of a later version and
  // stay disabled.
  QAction* Item(QMenu* menu, uint32_t textNumber, const char* name,
                std::function<void()> command = {});
  QToolButton* Button(uint32_t textNumber, const char* name, const char* picture,
                      std::function<void()> command = {});
  void Run(const std::function<void()>& command, bool hourglass = false);

  // Enabling rules.
  void UpdateMenus();
  void UpdateBoxMenu();
  void UpdateLabelMenu();
  void UpdateWindowMenu();
  void ApplyMessageRule(bool selected);
  void OnJobRunning(bool running);

  // Commands.
  void GetNewMail();
  void SendQueue();
  void SaveAs();
  void Find(bool showDialog);
  void NewBox();
  void RenameCurrentBox();
  void About();
  void OpenAddressBook();
  void ImportAddressBook(int kind);
  void EditRequest(const char* slot);
  void SortClicked(QAction* item);
  void StepMessage(bool forward);
  void TransferTo(const std::string& boxName);
  void Delete();
  void MarkUnread(bool unread);
  void SetLabel(int label);
  void CompressCurrentBox();
  // Every mailbox and address book, the status line naming each as it goes.
  void CompressAll();
  void ShowBoxProperties();
  // Encrypts the current mailbox, or decrypts it.
  void LockCurrentBox(bool encrypt);
  void DeleteCurrentBox();
  void EmptyTrash();
  void ClearPasswords();
  // The options dialog; off while a transfer runs, which reads the settings it changes.
  void ShowOptions();
  void PrintSelected();
  void PrinterSetup();
  void ShowSource();
  void ArrangeIcons();
  TPasswordStore& PasswordStore();
  // The active child's selection: the mailbox and its numbers, or nullopt.
  std::optional<std::string> Selection(std::vector<int32_t>& numbers);

  // A compose window in `mode` (composemode::): a new message, or on the first selected
  // message.
  void OpenCompose(int mode);
  void OpenPendingMailto();

  // The frame's place (main_place.cpp).
  void RestorePlace();
  void SavePlace();
  void NoteNormalPlace();
  void FillWorkArea();
  // The sort items' marks show the mailbox window's sort.
  void ShowSortMarks();
  // The title names the count of unread messages in every mailbox, when there are any.
  void ShowUnreadInTitle(size_t unread);

  const TSettingsLocation location_;
  TUiWindowHub& hub_;
  TPrompt& prompt_;
  TWindowPump& pump_;
  std::unique_ptr<TSystemManager> manager_;
  std::unique_ptr<TPasswordStore> passwords_;  // made at the first transfer
  std::unique_ptr<TDesktopNotifier> notifier_;
  std::optional<std::string> pendingMailto_;
  // The place of the frame when it is neither maximised nor minimised, as it is saved.
  QRect normalPlace_;
  // While the mailbox window fills the work area: the rectangle it was given (null: not
  // given yet); nullopt once it has a place of its own.
  std::optional<QRect> treeFill_;
  std::unique_ptr<QPrinter> printer_;  // made at the first print; its choices stay
  TFindDialog* find_ = nullptr;
  TMailboxWindow* tree_ = nullptr;

  QMdiArea* mdiArea_ = nullptr;
  QWidget* P_toolbar = nullptr;
  QLabel* P_info = nullptr;
  QMenu* Pop_transfer = nullptr;

  // The menus whose items the rules enable, and the items they touch.
  QMenu* M_file = nullptr;
  QMenu* M_edit = nullptr;
  QMenu* M_view = nullptr;
  QMenu* M_msg = nullptr;
  QMenu* M_box = nullptr;
  QMenu* M_tools = nullptr;
  QMenu* M_win = nullptr;
  QMenu* M_help = nullptr;
  QMenu* M_msg_label = nullptr;
  QMenu* M_msg_transfer = nullptr;
  QAction* M_file_open = nullptr;
  QAction* M_file_saveas = nullptr;
  QAction* M_file_print = nullptr;
  QAction* M_file_getnewmail = nullptr;
  QAction* M_file_SendQueue = nullptr;
  QAction* M_edit_undo = nullptr;
  QAction* M_edit_cut = nullptr;
  QAction* M_edit_copy = nullptr;
  QAction* M_edit_paste = nullptr;
  QAction* M_edit_find = nullptr;
  QAction* M_edit_findagain = nullptr;
  QAction* M_edit_wordwrap = nullptr;
  QAction* M_sort_ascender = nullptr;
  std::array<QAction*, 6> sortItems_{};  // none, priority, address, subject, date, size
  QAction* M_tools_toolbar = nullptr;
  QAction* M_tools_statusbar = nullptr;
  QAction* M_tools_title = nullptr;
  QAction* M_tools_largebtn = nullptr;
  QAction* M_tools_setup = nullptr;
  QAction* M_box_rename = nullptr;
  QAction* M_box_delete = nullptr;
  QAction* M_box_encrypt = nullptr;
  QAction* M_box_compressone = nullptr;
  QAction* M_box_property = nullptr;
  QAction* windowListSeparator_ = nullptr;
  std::vector<QAction*> messageItems_;  // enabled exactly with a selection
  std::vector<QAction*> jobItems_;      // off while a transfer runs

  std::vector<QToolButton*> buttons_;  // in layout order
  QToolButton* Btn_check = nullptr;
  QToolButton* Btn_reply = nullptr;
  QToolButton* Btn_forward = nullptr;
  QToolButton* Btn_transfer = nullptr;
  QToolButton* Btn_delete = nullptr;
};

}  // namespace kestrel::ui
