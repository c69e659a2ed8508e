// The main menu of TMainWindow: every item with its text, access key and shortcut, in the
// order and groups the user knows.

#include <QActionGroup>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include "addressbook/address_import.h"
#include "app/compose_draft.h"
#include "app/system_manager.h"
#include "settings/window_hub.h"
#include "ui/assistant/rule_list_dialog.h"
#include "ui/frame/main_window.h"
#include "ui/mailbox/mailbox_window.h"
#include "ui/remote/remote_mailbox_window.h"
#include "ui/shared/command_runner.h"
#include "ui/shared/text_convert.h"
#include "ui/shared/ui_window_hub.h"
#include "ui/shared/window_pump.h"
#include "resources/text_ids.h"

namespace kestrel::ui {
namespace {

// The shortcuts are given as plain Latin-1 literals such as "Ctrl+S", which QKeySequence parses.
QKeySequence Keys(const char* keys) { return QKeySequence(QString::fromLatin1(keys)); }

}  // namespace

// Builds one menu entry and sends its command through Run. Without a command the entry is
// disabled, so a caller that handles the click in another way has to enable it again, as the sort
// menu does.
QAction* TMainWindow::Item(QMenu* menu, uint32_t textNumber, const char* name,
                           std::function<void()> command) {
  QAction* action = menu->addAction(T(textNumber));
  action->setObjectName(QString::fromLatin1(name));
  if (command) {
    connect(action, &QAction::triggered, this,
            [this, command = std::move(command)] { Run(command); });
  } else {
    action->setEnabled(false);  // its window comes with a later version
  }
  return action;
}

void TMainWindow::CreateMenus() {
  menuBar()->setObjectName(QStringLiteral("MainMenu1"));
  // The elements of a braced list are evaluated from left to right, and the order counts for more
  // than the look of the menu bar. CreateMessageMenu uses the Print item made by CreateFileMenu,
  // and CreateToolsMenu appends to the job list that CreateFileMenu assigns.
  for (QMenu* menu : {CreateFileMenu(), CreateEditMenu(), CreateViewMenu(), CreateMessageMenu(),
                      CreateBoxMenu(), CreateToolsMenu(), CreateWindowMenu(), CreateHelpMenu()}) {
    menuBar()->addMenu(menu);
  }
  // One routine refreshes the items of all three menus, so opening any of them brings the others
  // up to date as well.
  for (QMenu* menu : {M_file, M_edit, M_msg}) {
    connect(menu, &QMenu::aboutToShow, this, [this] { Run([this] { UpdateMenus(); }); });
  }
  // These menus are refreshed on opening because their content depends on the current mailbox, the
  // label names and the open windows, which change while the menu is closed.
  connect(M_box, &QMenu::aboutToShow, this, [this] { Run([this] { UpdateBoxMenu(); }); });
  connect(M_msg_label, &QMenu::aboutToShow, this, &TMainWindow::UpdateLabelMenu);
  connect(M_win, &QMenu::aboutToShow, this, &TMainWindow::UpdateWindowMenu);
}

QMenu* TMainWindow::CreateFileMenu() {
  M_file = new QMenu(T(text::kMenuFile), this);
  M_file->setObjectName(QStringLiteral("M_file"));
  M_file_open = Item(M_file, text::kMenuOpen, "M_file_open", [this] { hub_.OpenCurrentMsg(); });
  M_file_saveas = Item(M_file, text::kMenuSave, "M_file_saveas", [this] { SaveAs(); });
  M_file_saveas->setShortcut(Keys("Ctrl+S"));
  M_file->addSeparator();
  M_file_getnewmail =
      Item(M_file, text::kMenuGetNewMail, "M_file_getnewmail", [this] { GetNewMail(); });
  M_file_SendQueue =
      Item(M_file, text::kMenuSendQueuedMail, "M_file_SendQueue", [this] { SendQueue(); });
  // This assignment replaces the whole list, so it must come before CreateToolsMenu adds the
  // options item. OnJobRunning disables what is listed here.
  jobItems_ = {M_file_getnewmail, M_file_SendQueue};
  M_file->addSeparator();
  QMenu* import = M_file->addMenu(T(text::kMenuImportAddresses));
  import->menuAction()->setObjectName(QStringLiteral("M_file_importaddr"));
  // Both entries share one command and differ only in the kind, which picks the file dialog and
  // the import.
  Item(import, text::kMenuImportEudora, "M_import_Eudora",
       [this] { ImportAddressBook(kImportEudora); });
  Item(import, text::kMenuImportNetscape, "M_import_netscape",
       [this] { ImportAddressBook(kImportNetscape); });
  M_file->addSeparator();
  M_file_print = Item(M_file, text::kMenuPrint, "M_file_print", [this] { PrintSelected(); });
  M_file_print->setShortcut(Keys("Ctrl+P"));
  Item(M_file, text::kMenuPrinterSetup, "M_file_printer_setup", [this] { PrinterSetup(); });
  M_file->addSeparator();
  Item(M_file, text::kMenuExit, "M_file_exit", [this] { close(); });
  return M_file;
}

QMenu* TMainWindow::CreateEditMenu() {
  M_edit = new QMenu(T(text::kMenuEdit), this);
  M_edit->setObjectName(QStringLiteral("M_edit"));
  // The string is the name of the slot that EditRequest calls on the focused editor. The compiler
  // does not check it: a misspelt name would build and then do nothing.
  M_edit_undo = Item(M_edit, text::kMenuUndo, "M_edit_undo", [this] { EditRequest("undo"); });
  M_edit_undo->setShortcut(Keys("Ctrl+Z"));
  M_edit->addSeparator();
  M_edit_cut = Item(M_edit, text::kMenuCut, "M_edit_cut", [this] { EditRequest("cut"); });
  M_edit_cut->setShortcut(Keys("Ctrl+X"));
  M_edit_copy = Item(M_edit, text::kMenuCopy, "M_edit_copy", [this] { EditRequest("copy"); });
  M_edit_copy->setShortcut(Keys("Ctrl+C"));
  M_edit_paste = Item(M_edit, text::kMenuPaste, "M_edit_paste", [this] { EditRequest("paste"); });
  M_edit_paste->setShortcut(Keys("Ctrl+V"));
  M_edit->addSeparator();
  M_edit_find = Item(M_edit, text::kMenuFindMail, "M_edit_find", [this] { Find(true); });
  M_edit_find->setShortcut(Keys("Ctrl+F"));
  // Passing false skips the dialog and searches again for the text it still holds.
  M_edit_findagain = Item(M_edit, text::kMenuFindNext, "M_edit_findagain", [this] { Find(false); });
  M_edit_findagain->setShortcut(Keys("F3"));
  M_edit_find->setEnabled(false);  // until the find dialog exists
  M_edit_findagain->setEnabled(false);
  M_edit->addSeparator();
  // Qt toggles a checkable item before it sends triggered, so isChecked() is already the new value
  // here.
  M_edit_wordwrap = Item(M_edit, text::kMenuWordWrap, "M_edit_wordwrap", [this] {
    manager_->Settings().SetWordwrap(M_edit_wordwrap->isChecked(), hub_);
  });
  M_edit_wordwrap->setCheckable(true);
  // Setting the mark from code sends toggled but not triggered, so loading the stored value does
  // not run the command above.
  M_edit_wordwrap->setChecked(manager_->Settings().wordwrap);
  M_edit_wordwrap->setShortcut(Keys("Ctrl+W"));

  QMenu* sort = M_edit->addMenu(T(text::kMenuSort));
  sort->menuAction()->setObjectName(QStringLiteral("M_edit_sort"));
  // The order must match TSortItem, because SortClicked and ShowSortMarks turn the index of an
  // item into that type. There must also be an entry for each place in sortItems_, whose size
  // drives the loop.
  const std::pair<uint32_t, const char*> items[] = {
      {text::kMenuSortNone, "M_sort_none"},       {text::kMenuSortPriority, "M_sort_priority"},
      {text::kMenuSortAddress, "M_sort_address"}, {text::kMenuSortSubject, "M_sort_subject"},
      {text::kMenuSortDate, "M_sort_date"},       {text::kMenuSortSize, "M_sort_size"}};
  for (size_t i = 0; i < sortItems_.size(); ++i) {
    QAction* item = Item(sort, items[i].first, items[i].second);
    // Item disabled the entry because it has no command of its own. The click arrives through the
    // triggered signal of the whole menu, connected below.
    item->setEnabled(true);
    item->setCheckable(true);
    sortItems_[i] = item;
    // The ascending item is put in after the first entry but stays out of sortItems_. The menu
    // thus reads none, ascending, priority and so on, while priority keeps index 1.
    if (i == 0) {
      M_sort_ascender = Item(sort, text::kMenuSortAscending, "M_sort_ascender");
      M_sort_ascender->setEnabled(true);
      M_sort_ascender->setCheckable(true);
    }
  }
  // These marks hold until a mailbox window exists; ShowSortMarks leaves them as they are without
  // one.
  sortItems_[0]->setChecked(true);
  M_sort_ascender->setChecked(true);
  connect(sort, &QMenu::aboutToShow, this, &TMainWindow::ShowSortMarks);
  // One connection serves the keys and the ascending item alike, and SortClicked tells them apart
  // by the action it is given.
  connect(sort, &QMenu::triggered, this,
          [this](QAction* item) { Run([this, item] { SortClicked(item); }); });
  return M_edit;
}

QMenu* TMainWindow::CreateViewMenu() {
  M_view = new QMenu(T(text::kMenuView), this);
  M_view->setObjectName(QStringLiteral("M_view"));
  M_tools_toolbar = Item(M_view, text::kMenuToolbar, "M_tools_toolbar",
                         [this] { P_toolbar->setVisible(M_tools_toolbar->isChecked()); });
  M_tools_statusbar = Item(M_view, text::kMenuStatusBar, "M_tools_statusbar",
                           [this] { statusBar()->setVisible(M_tools_statusbar->isChecked()); });
  M_tools_title = Item(M_view, text::kMenuMailHeaderInformation, "M_tools_title", [this] {
    manager_->Settings().SetShowMailTitle(M_tools_title->isChecked(), hub_);
  });
  // The setting is stored as well as applied, so the toolbar layout and the mark taken from it
  // below agree.
  M_tools_largebtn = Item(M_view, text::kMenuLargeToolbarIcons, "M_tools_largebtn", [this] {
    manager_->Settings().largeButton = M_tools_largebtn->isChecked();
    LayoutToolbar(M_tools_largebtn->isChecked());
  });
  // The toolbar and status bar items start checked. The other two are corrected right after from
  // the settings, again without running their commands.
  for (QAction* item : {M_tools_toolbar, M_tools_statusbar, M_tools_title, M_tools_largebtn}) {
    item->setCheckable(true);
    item->setChecked(true);
  }
  M_tools_title->setChecked(manager_->Settings().showMailTitle);
  M_tools_largebtn->setChecked(manager_->Settings().largeButton);
  return M_view;
}

QMenu* TMainWindow::CreateMessageMenu() {
  M_msg = new QMenu(T(text::kMenuMessage), this);
  M_msg->setObjectName(QStringLiteral("M_msg"));
  // Ctrl+W belongs to word wrap, which comes first; this item only shows the keys.
  QAction* newMessage = Item(M_msg, text::kMenuWriteNewMail, "M_msg_new",
                             [this] { OpenCompose(composemode::kNew); });
  // Qt shows the text after a tab in the shortcut column without registering the keys.
  newMessage->setText(T(text::kMenuWriteNewMail) + QStringLiteral("\tCtrl+W"));
  QAction* reply =
      Item(M_msg, text::kMenuReply, "M_msg_reply", [this] { OpenCompose(composemode::kReply); });
  reply->setShortcut(Keys("Ctrl+R"));
  QAction* replyAll = Item(M_msg, text::kMenuReplyAll, "M_msg_replyall",
                           [this] { OpenCompose(composemode::kReplyAll); });
  QAction* forward = Item(M_msg, text::kMenuForward, "M_msg_forward",
                          [this] { OpenCompose(composemode::kForward); });
  QAction* again = Item(M_msg, text::kMenuSendAgain, "M_msg_sendagain",
                        [this] { OpenCompose(composemode::kSendAgain); });
  M_msg->addSeparator();
  QAction* unread =
      Item(M_msg, text::kMenuMarkUnread, "M_msg_markunread", [this] { MarkUnread(true); });
  QAction* read = Item(M_msg, text::kMenuMarkRead, "M_msg_markread", [this] { MarkUnread(false); });
  read->setShortcut(Keys("Ctrl+E"));
  // The entry of the submenu, not the submenu itself, goes into messageItems_ below. Writing a new
  // mail is left out of that list because it needs no selection.
  M_msg_label = M_msg->addMenu(T(text::kMenuChangeLabel));
  M_msg_label->menuAction()->setObjectName(QStringLiteral("M_msg_label"));
  // The items start without a useful text; UpdateLabelMenu sets it as the submenu opens. Each
  // command captures its own label by value, so the item named M_msg_label3 calls SetLabel(3).
  for (int label = 0; label <= 7; ++label) {
    const QByteArray name = "M_msg_label" + QByteArray::number(label);
    Item(M_msg_label, 0, name.constData(), [this, label] { SetLabel(label); });
  }
  M_msg->addSeparator();
  QAction* raw = Item(M_msg, text::kMenuRawMessage, "M_msg_rawhead", [this] { ShowSource(); });
  M_msg->addSeparator();
  // The submenu stays empty here. TransferMenuChanged fills it, together with Pop_transfer, from
  // the mailbox names.
  M_msg_transfer = M_msg->addMenu(T(text::kMenuTransfer));
  M_msg_transfer->menuAction()->setObjectName(QStringLiteral("M_msg_transfer"));
  QAction* remove = Item(M_msg, text::kMenuDeleteMessage, "M_msg_delete", [this] { Delete(); });
  remove->setShortcut(Keys("Ctrl+D"));
  // A PDF file can always be printed, so printing needs a selection only.
  messageItems_ = {reply, replyAll, forward, again, unread, read, M_msg_label->menuAction(), M_msg_transfer->menuAction(), remove,
                   raw, M_file_print};
  return M_msg;
}

QMenu* TMainWindow::CreateBoxMenu() {
  M_box = new QMenu(T(text::kMenuMailbox), this);
  M_box->setObjectName(QStringLiteral("M_box"));
  Item(M_box, text::kMenuNewMailbox, "M_box_new", [this] { NewBox(); });
  M_box_rename = Item(M_box, text::kMenuRename, "M_box_rename", [this] { RenameCurrentBox(); });
  M_box_delete =
      Item(M_box, text::kMenuDeleteMailbox, "M_box_delete", [this] { DeleteCurrentBox(); });
  M_box->addSeparator();
  // The direction is read at the moment of the click. Before UpdateBoxMenu has stored anything the
  // data converts to 0, which means encrypt and agrees with the text given here.
  M_box_encrypt = Item(M_box, text::kMenuEncrypt, "M_box_encrypt",
                       [this] { LockCurrentBox(M_box_encrypt->data().toInt() == 0); });
  M_box->addSeparator();
  M_box_compressone =
      Item(M_box, text::kMenuCompress, "M_box_compressone", [this] { CompressCurrentBox(); });
  Item(M_box, text::kMenuCompressAllMailboxes, "M_box_compress", [this] { CompressAll(); });
  Item(M_box, text::kMenuEmptyTrash, "M_box_emptytrash", [this] { EmptyTrash(); });
  M_box->addSeparator();
  M_box_property =
      Item(M_box, text::kMenuProperties, "M_box_property", [this] { ShowBoxProperties(); });
  return M_box;
}

QMenu* TMainWindow::CreateToolsMenu() {
  M_tools = new QMenu(T(text::kMenuTools), this);
  M_tools->setObjectName(QStringLiteral("M_tools"));
  Item(M_tools, text::kMenuRemoteMailboxManagement, "M_tools_remote", [this] {
    // This item is not in the job list and stays enabled during a transfer, so the command has to
    // check for itself.
    if (pump_.JobRunning()) return;
    // The window takes over the column widths of the mailbox window, or an empty list when there
    // is none.
    TRemoteMailboxWindow window({this, *manager_, PasswordStore(), pump_, notifier_.get()},
                                tree_ ? tree_->ColumnWidths() : std::vector<int>());
    window.exec();
  });
  M_tools->addSeparator();
  Item(M_tools, text::kMenuClearPasswords, "M_tools_clearpwd", [this] { ClearPasswords(); });
  M_tools->addSeparator();
  Item(M_tools, text::kMenuMailboxAssistant, "M_tools_assist", [this] {
    // The dialog lives on the stack, and exec() returns only once it is closed, so the references
    // it is given outlast it.
    TRuleListDialog dialog(*manager_, this);
    dialog.exec();
  });
  Item(M_tools, text::kMenuAddressBook, "M_tools_addressbook", [this] { OpenAddressBook(); })
      ->setShortcut(Keys("Ctrl+A"));
  M_tools_setup = Item(M_tools, text::kMenuOptions, "M_tools_setup", [this] { ShowOptions(); });
  // Added to the list begun in CreateFileMenu, so the options cannot be opened from the menu while
  // a job runs.
  jobItems_.push_back(M_tools_setup);
  return M_tools;
}

QMenu* TMainWindow::CreateWindowMenu() {
  M_win = new QMenu(T(text::kMenuWindow), this);
  M_win->setObjectName(QStringLiteral("M_win"));
  Item(M_win, text::kMenuCascade, "M_win_cascade", [this] {
    mdiArea_->cascadeSubWindows();
  })->setShortcut(Keys("Shift+F5"));
  Item(M_win, text::kMenuTile, "M_win_tile", [this] {
    mdiArea_->tileSubWindows();
  })->setShortcut(Keys("Shift+F4"));
  Item(M_win, text::kMenuArrangeIcons, "M_win_arrange", [this] { ArrangeIcons(); });
  // The separator must stay the last fixed item: UpdateWindowMenu deletes everything after it at
  // each opening.
  windowListSeparator_ = M_win->addSeparator();
  return M_win;
}

QMenu* TMainWindow::CreateHelpMenu() {
  M_help = new QMenu(T(text::kMenuHelp), this);
  M_help->setObjectName(QStringLiteral("M_help"));
  // Entries without a command remain visible but disabled.
  Item(M_help, text::kMenuContents, "M_help_contents");  // there is no help file to open
  Item(M_help, text::kMenuWriteAuthor, "M_help_writeauthor");
  M_help->addSeparator();
  Item(M_help, text::kMenuAbout, "M_help_about", [this] { About(); });
  return M_help;
}

}  // namespace kestrel::ui
