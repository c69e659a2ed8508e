// The main menu of TMainWindow: every item with its text, access key and shortcut, in the
// order and groups the user knows.

#include <QActionGroup>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include "app/system_manager.h"
#include "settings/window_hub.h"
#include "ui/frame/main_window.h"
#include "ui/shared/command_runner.h"
#include "ui/shared/text_convert.h"
#include "ui/shared/ui_window_hub.h"

namespace kestrel::ui {
namespace {

QKeySequence Keys(const char* keys) { return QKeySequence(QString::fromLatin1(keys)); }

}  // namespace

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
  for (QMenu* menu : {CreateFileMenu(), CreateEditMenu(), CreateViewMenu(), CreateMessageMenu(),
                      CreateBoxMenu(), CreateToolsMenu(), CreateWindowMenu(), CreateHelpMenu()}) {
    menuBar()->addMenu(menu);
  }
  for (QMenu* menu : {M_file, M_edit, M_msg}) {
    connect(menu, &QMenu::aboutToShow, this, [this] { Run([this] { UpdateMenus(); }); });
  }
  connect(M_box, &QMenu::aboutToShow, this, [this] { Run([this] { UpdateBoxMenu(); }); });
  connect(M_msg_label, &QMenu::aboutToShow, this, &TMainWindow::UpdateLabelMenu);
  connect(M_win, &QMenu::aboutToShow, this, &TMainWindow::UpdateWindowMenu);
}

QMenu* TMainWindow::CreateFileMenu() {
  M_file = new QMenu(T(1000), this);
  M_file->setObjectName(QStringLiteral("M_file"));
  M_file_open =
      Item(M_file, 1001, "M_file_open", [this] { hub_.Post(notify::kOpenCurrentMsg, 0, 0); });
  M_file_saveas = Item(M_file, 1002, "M_file_saveas", [this] { SaveAs(); });
  M_file_saveas->setShortcut(Keys("Ctrl+S"));
  M_file->addSeparator();
  M_file_getnewmail = Item(M_file, 1003, "M_file_getnewmail", [this] { GetNewMail(); });
  M_file_SendQueue = Item(M_file, 1004, "M_file_SendQueue", [this] { SendQueue(); });
  jobItems_ = {M_file_getnewmail, M_file_SendQueue};
  M_file->addSeparator();
  QMenu* import = M_file->addMenu(T(1008));
  import->menuAction()->setObjectName(QStringLiteral("M_file_importaddr"));
  Item(import, 1120, "M_import_Eudora");
  Item(import, 1121, "M_import_netscape");
  import->menuAction()->setEnabled(false);
  M_file->addSeparator();
  Item(M_file, 1005, "M_file_print")->setShortcut(Keys("Ctrl+P"));
  Item(M_file, 1006, "M_file_printer_setup");
  M_file->addSeparator();
  Item(M_file, 1007, "M_file_exit", [this] { close(); });
  return M_file;
}

QMenu* TMainWindow::CreateEditMenu() {
  M_edit = new QMenu(T(1010), this);
  M_edit->setObjectName(QStringLiteral("M_edit"));
  M_edit_undo = Item(M_edit, 1011, "M_edit_undo", [this] { EditRequest("undo"); });
  M_edit_undo->setShortcut(Keys("Ctrl+Z"));
  M_edit->addSeparator();
  M_edit_cut = Item(M_edit, 1013, "M_edit_cut", [this] { EditRequest("cut"); });
  M_edit_cut->setShortcut(Keys("Ctrl+X"));
  M_edit_copy = Item(M_edit, 1012, "M_edit_copy", [this] { EditRequest("copy"); });
  M_edit_copy->setShortcut(Keys("Ctrl+C"));
  M_edit_paste = Item(M_edit, 1014, "M_edit_paste", [this] { EditRequest("paste"); });
  M_edit_paste->setShortcut(Keys("Ctrl+V"));
  M_edit->addSeparator();
  M_edit_find = Item(M_edit, 1015, "M_edit_find", [this] { Find(true); });
  M_edit_find->setShortcut(Keys("Ctrl+F"));
  M_edit_findagain = Item(M_edit, 1016, "M_edit_findagain", [this] { Find(false); });
  M_edit_findagain->setShortcut(Keys("F3"));
  M_edit_find->setEnabled(false);  // until the find dialog exists
  M_edit_findagain->setEnabled(false);
  M_edit->addSeparator();
  M_edit_wordwrap = Item(M_edit, 1017, "M_edit_wordwrap", [this] {
    manager_->Settings().SetWordwrap(M_edit_wordwrap->isChecked(), hub_);
  });
  M_edit_wordwrap->setCheckable(true);
  M_edit_wordwrap->setChecked(manager_->Settings().wordwrap);
  M_edit_wordwrap->setShortcut(Keys("Ctrl+W"));

  QMenu* sort = M_edit->addMenu(T(1018));
  sort->menuAction()->setObjectName(QStringLiteral("M_edit_sort"));
  const std::pair<uint32_t, const char*> items[] = {
      {1019, "M_sort_none"},    {1021, "M_sort_priority"}, {1022, "M_sort_address"},
      {1023, "M_sort_subject"}, {1024, "M_sort_date"},     {1025, "M_sort_size"}};
  for (size_t i = 0; i < sortItems_.size(); ++i) {
    QAction* item = Item(sort, items[i].first, items[i].second);
    item->setEnabled(true);
    item->setCheckable(true);
    sortItems_[i] = item;
    if (i == 0) {
      M_sort_ascender = Item(sort, 1020, "M_sort_ascender");
      M_sort_ascender->setEnabled(true);
      M_sort_ascender->setCheckable(true);
    }
  }
  sortItems_[0]->setChecked(true);
  M_sort_ascender->setChecked(true);
  connect(sort, &QMenu::triggered, this,
          [this](QAction* item) { Run([this, item] { SortClicked(item); }); });
  return M_edit;
}

QMenu* TMainWindow::CreateViewMenu() {
  M_view = new QMenu(T(1100), this);
  M_view->setObjectName(QStringLiteral("M_view"));
  M_tools_toolbar = Item(M_view, 1061, "M_tools_toolbar",
                         [this] { P_toolbar->setVisible(M_tools_toolbar->isChecked()); });
  M_tools_statusbar = Item(M_view, 1062, "M_tools_statusbar",
                           [this] { statusBar()->setVisible(M_tools_statusbar->isChecked()); });
  M_tools_title = Item(M_view, 1065, "M_tools_title", [this] {
    manager_->Settings().SetShowMailTitle(M_tools_title->isChecked(), hub_);
  });
  M_tools_largebtn = Item(M_view, 1091, "M_tools_largebtn", [this] {
    manager_->Settings().largeButton = M_tools_largebtn->isChecked();
    LayoutToolbar(M_tools_largebtn->isChecked());
  });
  for (QAction* item : {M_tools_toolbar, M_tools_statusbar, M_tools_title, M_tools_largebtn}) {
    item->setCheckable(true);
    item->setChecked(true);
  }
  M_tools_title->setChecked(manager_->Settings().showMailTitle);
  M_tools_largebtn->setChecked(manager_->Settings().largeButton);
  return M_view;
}

QMenu* TMainWindow::CreateMessageMenu() {
  M_msg = new QMenu(T(1030), this);
  M_msg->setObjectName(QStringLiteral("M_msg"));
  // Ctrl+W belongs to word wrap, which comes first; this item only shows the keys.
  QAction* newMessage = Item(M_msg, 1031, "M_msg_new");
  newMessage->setText(T(1031) + QStringLiteral("\tCtrl+W"));
  Item(M_msg, 1032, "M_msg_reply")->setShortcut(Keys("Ctrl+R"));
  Item(M_msg, 1033, "M_msg_forward");
  Item(M_msg, 1034, "M_msg_sendagain");
  M_msg->addSeparator();
  QAction* unread = Item(M_msg, 1035, "M_msg_markunread", [this] { MarkUnread(true); });
  QAction* read = Item(M_msg, 1036, "M_msg_markread", [this] { MarkUnread(false); });
  read->setShortcut(Keys("Ctrl+E"));
  M_msg_label = M_msg->addMenu(T(1109));
  M_msg_label->menuAction()->setObjectName(QStringLiteral("M_msg_label"));
  for (int label = 0; label <= 7; ++label) {
    const QByteArray name = "M_msg_label" + QByteArray::number(label);
    Item(M_msg_label, 0, name.constData(), [this, label] { SetLabel(label); });
  }
  M_msg->addSeparator();
  Item(M_msg, 1037, "M_msg_rawhead");
  M_msg->addSeparator();
  M_msg_transfer = M_msg->addMenu(T(1038));
  M_msg_transfer->menuAction()->setObjectName(QStringLiteral("M_msg_transfer"));
  QAction* remove = Item(M_msg, 1039, "M_msg_delete", [this] { Delete(); });
  remove->setShortcut(Keys("Ctrl+D"));
  messageItems_ = {unread, read, M_msg_label->menuAction(), M_msg_transfer->menuAction(), remove};
  return M_msg;
}

QMenu* TMainWindow::CreateBoxMenu() {
  M_box = new QMenu(T(1050), this);
  M_box->setObjectName(QStringLiteral("M_box"));
  Item(M_box, 1051, "M_box_new", [this] { NewBox(); });
  M_box_rename = Item(M_box, 1052, "M_box_rename", [this] { RenameCurrentBox(); });
  M_box_delete = Item(M_box, 1053, "M_box_delete", [this] { DeleteCurrentBox(); });
  M_box->addSeparator();
  M_box_encrypt = Item(M_box, 1058, "M_box_encrypt");
  M_box->addSeparator();
  M_box_compressone = Item(M_box, 1056, "M_box_compressone", [this] { CompressCurrentBox(); });
  Item(M_box, 1054, "M_box_compress");
  Item(M_box, 1055, "M_box_emptytrash", [this] { EmptyTrash(); });
  M_box->addSeparator();
  M_box_property = Item(M_box, 1057, "M_box_property");
  return M_box;
}

QMenu* TMainWindow::CreateToolsMenu() {
  M_tools = new QMenu(T(1060), this);
  M_tools->setObjectName(QStringLiteral("M_tools"));
  Item(M_tools, 1066, "M_tools_remote");
  M_tools->addSeparator();
  Item(M_tools, 1092, "M_tools_clearpwd", [this] { ClearPasswords(); });
  M_tools->addSeparator();
  Item(M_tools, 1090, "M_tools_assist");
  Item(M_tools, 1063, "M_tools_addressbook")->setShortcut(Keys("Ctrl+A"));
  Item(M_tools, 1064, "M_tools_setup");
  return M_tools;
}

QMenu* TMainWindow::CreateWindowMenu() {
  M_win = new QMenu(T(1070), this);
  M_win->setObjectName(QStringLiteral("M_win"));
  Item(M_win, 1071, "M_win_cascade", [this] {
    mdiArea_->cascadeSubWindows();
  })->setShortcut(Keys("Shift+F5"));
  Item(M_win, 1072, "M_win_tile", [this] {
    mdiArea_->tileSubWindows();
  })->setShortcut(Keys("Shift+F4"));
  Item(M_win, 1073, "M_win_arrange", [this] { ArrangeIcons(); });
  windowListSeparator_ = M_win->addSeparator();
  return M_win;
}

QMenu* TMainWindow::CreateHelpMenu() {
  M_help = new QMenu(T(1080), this);
  M_help->setObjectName(QStringLiteral("M_help"));
  Item(M_help, 1083, "M_help_contents");  // there is no help file to open
  Item(M_help, 1081, "M_help_writeauthor");
  M_help->addSeparator();
  Item(M_help, 1082, "M_help_about", [this] { About(); });
  return M_help;
}

}  // namespace kestrel::ui
