/*
 * Drives the main window through its actions and checks the widgets, settings, mailboxes and
 * prompts that result. Items that depend on the selection are brought up to date by UpdateCommands
 * or by Show, so a test calls one of them before it reads their state. Some tests use a FakeChild
 * to control the selection or record what arrives, others the real mailbox window on boxes in the
 * temporary directory. Commands that open a modal dialog block until it closes, so AnswerDialog is
 * called before the command.
 */
#include "ui/frame/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "app/box_registry.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/setting_keys.h"
#include "store/maintenance.h"
#include "tests/ui/frame/frame_fixture.h"
#include "ui/mailbox/box_outline.h"
#include "ui/mailbox/mail_list_model.h"
#include "ui/mailbox/mailbox_window.h"
#include "ui/shared/text_convert.h"

namespace kestrel::ui::test {
namespace {

class MainWindowTest : public testing::Test, public FrameFixture {
 protected:
  // Opens `menu` as the user would, so that its enabling rules run.
  void Show(const char* menu) { emit Find<QMenu>(menu)->aboutToShow(); }
  // Tells the state as it was last set and runs no rule itself. After a change of selection, call
  // Show for the item's menu first.
  bool Enabled(const char* item) { return Find(item)->isEnabled(); }
  QWidget* ActiveChild() {
    // The MDI area wraps each child in a sub-window, so the child is the widget inside it. The
    // result is null when no sub-window is active.
    QMdiSubWindow* window = frame->MdiArea()->activeSubWindow();
    return window ? window->widget() : nullptr;
  }
};

TEST_F(MainWindowTest, EveryMenuItemHasItsTextAndShortcut) {
  struct Row {
    const char* name;
    uint32_t text;
    const char* keys;
  };
  const Row rows[] = {
      {"M_file_open", text::kMenuOpen, ""},
      {"M_file_saveas", text::kMenuSave, "Ctrl+S"},
      {"M_file_getnewmail", text::kMenuGetNewMail, ""},
      {"M_file_SendQueue", text::kMenuSendQueuedMail, ""},
      {"M_import_Eudora", text::kMenuImportEudora, ""},
      {"M_import_netscape", text::kMenuImportNetscape, ""},
      {"M_file_print", text::kMenuPrint, "Ctrl+P"},
      {"M_file_printer_setup", text::kMenuPrinterSetup, ""},
      {"M_file_exit", text::kMenuExit, ""},
      {"M_edit_undo", text::kMenuUndo, "Ctrl+Z"},
      {"M_edit_cut", text::kMenuCut, "Ctrl+X"},
      {"M_edit_copy", text::kMenuCopy, "Ctrl+C"},
      {"M_edit_paste", text::kMenuPaste, "Ctrl+V"},
      {"M_edit_find", text::kMenuFindMail, "Ctrl+F"},
      {"M_edit_findagain", text::kMenuFindNext, "F3"},
      {"M_edit_wordwrap", text::kMenuWordWrap, "Ctrl+W"},
      {"M_sort_none", text::kMenuSortNone, ""},
      {"M_sort_ascender", text::kMenuSortAscending, ""},
      {"M_sort_priority", text::kMenuSortPriority, ""},
      {"M_sort_address", text::kMenuSortAddress, ""},
      {"M_sort_subject", text::kMenuSortSubject, ""},
      {"M_sort_date", text::kMenuSortDate, ""},
      {"M_sort_size", text::kMenuSortSize, ""},
      {"M_tools_toolbar", text::kMenuToolbar, ""},
      {"M_tools_statusbar", text::kMenuStatusBar, ""},
      {"M_tools_title", text::kMenuMailHeaderInformation, ""},
      {"M_tools_largebtn", text::kMenuLargeToolbarIcons, ""},
      {"M_msg_reply", text::kMenuReply, "Ctrl+R"},
      {"M_msg_replyall", text::kMenuReplyAll, ""},
      {"M_msg_forward", text::kMenuForward, ""},
      {"M_msg_sendagain", text::kMenuSendAgain, ""},
      {"M_msg_markunread", text::kMenuMarkUnread, ""},
      {"M_msg_markread", text::kMenuMarkRead, "Ctrl+E"},
      {"M_msg_rawhead", text::kMenuRawMessage, ""},
      {"M_msg_delete", text::kMenuDeleteMessage, "Ctrl+D"},
      {"M_box_new", text::kMenuNewMailbox, ""},
      {"M_box_rename", text::kMenuRename, ""},
      {"M_box_delete", text::kMenuDeleteMailbox, ""},
      {"M_box_encrypt", text::kMenuEncrypt, ""},
      {"M_box_compressone", text::kMenuCompress, ""},
      {"M_box_compress", text::kMenuCompressAllMailboxes, ""},
      {"M_box_emptytrash", text::kMenuEmptyTrash, ""},
      {"M_box_property", text::kMenuProperties, ""},
      {"M_tools_remote", text::kMenuRemoteMailboxManagement, ""},
      {"M_tools_clearpwd", text::kMenuClearPasswords, ""},
      {"M_tools_assist", text::kMenuMailboxAssistant, ""},
      {"M_tools_addressbook", text::kMenuAddressBook, "Ctrl+A"},
      {"M_tools_setup", text::kMenuOptions, ""},
      {"M_win_cascade", text::kMenuCascade, "Shift+F5"},
      {"M_win_tile", text::kMenuTile, "Shift+F4"},
      {"M_win_arrange", text::kMenuArrangeIcons, ""},
      {"M_help_contents", text::kMenuContents, ""},
      {"M_help_writeauthor", text::kMenuWriteAuthor, ""},
      {"M_help_about", text::kMenuAbout, ""},
      // Sub-menus.
      {"M_file_importaddr", text::kMenuImportAddresses, ""},
      {"M_edit_sort", text::kMenuSort, ""},
      {"M_msg_label", text::kMenuChangeLabel, ""},
      {"M_msg_transfer", text::kMenuTransfer, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QAction* item = Find(row.name);
    // The test stops at a missing item, since the lines below use the pointer.
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), T(row.text));
    // An empty string gives an empty key sequence, so the rows without keys also prove that their
    // items have no shortcut.
    EXPECT_EQ(item->shortcut(), QKeySequence(QString::fromLatin1(row.keys)));
  }
  // Word wrap owns Ctrl+W; the new-message item, further down, only shows it.
  EXPECT_EQ(Find("M_msg_new")->text(), T(text::kMenuWriteNewMail) + QStringLiteral("\tCtrl+W"));
  // Two enabled actions with one shortcut would be ambiguous to Qt, and the key press would
  // trigger neither. The keys after the tab are therefore only text in the caption.
  EXPECT_TRUE(Find("M_msg_new")->shortcut().isEmpty());

  // The titles are gathered in menu bar order and compared as a list, so a menu that is moved,
  // added or missing fails the test.
  QStringList titles;
  for (const QAction* menu : frame->menuBar()->actions()) titles << menu->text();
  EXPECT_EQ(titles, (QStringList{T(text::kMenuFile), T(text::kMenuEdit), T(text::kMenuView),
                                 T(text::kMenuMessage), T(text::kMenuMailbox), T(text::kMenuTools),
                                 T(text::kMenuWindow), T(text::kMenuHelp)}));
}

TEST_F(MainWindowTest, MessageCommandsFollowTheSelection) {
  const char* const selectionItems[] = {"M_msg_markunread", "M_msg_markread", "M_msg_label",
                                        "M_msg_transfer",   "M_msg_delete",   "M_msg_rawhead",
                                        "M_file_print"};
  // No child is open yet, so nothing can be selected and the commands on messages must be off, in
  // the menus and on the toolbar alike.
  frame->UpdateCommands();
  for (const char* item : selectionItems) EXPECT_FALSE(Enabled(item)) << item;
  for (const char* button : {"Btn_reply", "Btn_forward", "Btn_delete", "Btn_transfer"}) {
    EXPECT_FALSE(Find<QToolButton>(button)->isEnabled()) << button;
  }

  FakeChild& box = Open(TChildKind::kMailbox, QStringLiteral("box"));
  // This is a plain field that tells the frame nothing when it changes. The frame learns of it
  // when UpdateCommands asks the active child again.
  box.selected = true;
  frame->MdiArea()->setActiveSubWindow(frame->MdiArea()->subWindowList().front());
  frame->UpdateCommands();
  for (const char* item : selectionItems) EXPECT_TRUE(Enabled(item)) << item;
  for (const char* button : {"Btn_reply", "Btn_forward", "Btn_delete", "Btn_transfer"}) {
    EXPECT_TRUE(Find<QToolButton>(button)->isEnabled()) << button;
  }
  for (const char* item : {"M_msg_reply", "M_msg_replyall", "M_msg_forward", "M_msg_sendagain"})
    EXPECT_TRUE(Enabled(item)) << item;

  Show("M_file");
  EXPECT_TRUE(Enabled("M_file_open"));
  EXPECT_TRUE(Enabled("M_file_saveas"));
  // With the same child still active, only its answer changes. Each menu is shown again before its
  // items are read, because opening a menu is what runs its rules.
  box.selected = false;
  Show("M_msg");
  EXPECT_FALSE(Enabled("M_msg_delete"));
  Show("M_file");
  EXPECT_FALSE(Enabled("M_file_open"));
}

TEST_F(MainWindowTest, WaitingWindowsLeaveTheirItemsDisabled) {
  // No child is open and no menu has been shown, so these are the states the frame starts with.
  // The two find items are enabled once the mailbox window is active, as the next test shows.
  for (const char* item : {"M_edit_find", "M_edit_findagain",
                           "M_help_contents", "M_help_writeauthor"}) {
    EXPECT_FALSE(Enabled(item)) << item;
  }
  for (const char* item : {"M_msg_new", "M_import_Eudora", "M_import_netscape", "M_tools_addressbook",
                           "M_file_getnewmail", "M_file_SendQueue", "M_file_printer_setup",
                           "M_file_exit", "M_tools_clearpwd", "M_tools_assist", "M_tools_remote", "M_tools_setup",
                           "M_box_new", "M_box_emptytrash",
                           "M_help_about", "M_win_cascade", "M_win_tile", "M_win_arrange"}) {
    EXPECT_TRUE(Enabled(item)) << item;
  }
}

TEST_F(MainWindowTest, FixedMailboxesNeverOfferRenameDeleteOrEncrypt) {
  // Gives the loop below one mailbox of the user's own, next to the fixed ones.
  frame->Manager().Registry().NewBox("work");
  frame->CreateMailboxWindow();
  TMailboxWindow* tree = frame->MailboxWindow();
  ASSERT_EQ(ActiveChild(), tree);
  Show("M_edit");
  EXPECT_TRUE(Enabled("M_edit_find"));
  EXPECT_TRUE(Enabled("M_edit_findagain"));

  // Without this flag the loop could pass on fixed mailboxes alone and never prove that the items
  // can be enabled at all.
  bool sawUserBox = false;
  for (int row = 0; row < tree->Outline()->model()->rowCount(); ++row) {
    tree->SelectBox(row);
    const TBoxObject* box = tree->CurrentBox();
    ASSERT_NE(box, nullptr);
    SCOPED_TRACE(box->Name());
    // The rules look at the current mailbox, so the menu is opened again after each new selection.
    Show("M_box");
    const bool user = box->Kind() == boxkind::kUser;
    sawUserBox |= user;
    EXPECT_EQ(Enabled("M_box_rename"), user);
    EXPECT_EQ(Enabled("M_box_delete"), user);
    // Compress and properties are offered for fixed and user mailboxes alike, as long as the
    // mailbox is not encrypted.
    EXPECT_TRUE(Enabled("M_box_compressone"));
    EXPECT_TRUE(Enabled("M_box_property"));
    EXPECT_EQ(Enabled("M_box_encrypt"), user);
    EXPECT_EQ(Find("M_box_encrypt")->text(), T(text::kMenuEncrypt));
  }
  EXPECT_TRUE(sawUserBox);
}

// Types into the dialog that the next command opens, then presses its OK.
void AnswerDialog(const std::vector<std::pair<const char*, QString>>& fields) {
  // The dialog's own event loop runs this timer while the command that opened it is still waiting.
  // The fields are copied into the lambda because AnswerDialog has returned by then.
  QTimer::singleShot(0, [fields] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    for (const auto& [name, text] : fields) {
      // Each name has to be the object name of a line edit in the dialog, since the result of the
      // search is used directly.
      dialog->findChild<QLineEdit*>(QLatin1String(name))->setText(text);
    }
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("BtnOK")), Qt::LeftButton);
  });
}

// The tools menu's options item opens the options dialog, whose OK writes the settings.
TEST_F(MainWindowTest, TheOptionsItemOpensTheOptionsDialog) {
  AnswerDialog({{"E_name", QStringLiteral(u"张三")}});
  Find("M_tools_setup")->trigger();
  // A second setup manager reads the file by its name, so the check covers what was written and
  // not just what the frame holds. The two characters are stored as four bytes, two for each, as
  // in GBK.
  EXPECT_EQ(TSetupManager(frame->Manager().Setup().FileName()).Read(setting::kName),
            "\xD5\xC5\xC8\xFD");
}

// The menu's encrypt item locks the current mailbox: the outline shows the lock, the list
// stays empty and the item turns into decrypt, which a wrong password leaves alone.
TEST_F(MainWindowTest, EncryptAndDecryptTheCurrentMailboxFromTheMenu) {
  frame->Manager().Registry().NewBox("work");
  {
    // The inner block ends the life of this mailbox object before the mailbox window opens the
    // same box.
    TMailBox box(frame->Manager().Registry().PathOfName("work"));
    TMailHead head;
    TMemoryStream text{std::string("Subject: s\r\n\r\nbody\r\n")};
    box.AppendMessage(head, text);
  }
  frame->CreateMailboxWindow();
  TMailboxWindow* tree = frame->MailboxWindow();
  auto* outline = static_cast<TBoxListModel*>(tree->Outline()->model());
  const int row = outline->RowOfName("work");
  tree->SelectBox(row);
  // The message is listed while the box is plain, which gives the empty list after encryption its
  // meaning.
  ASSERT_EQ(tree->ListModel()->rowCount(), 1);
  // The icon is kept from before the command. QIcon has no equality operator, so the two are told
  // apart by their cache keys.
  const QIcon plainIcon = outline->index(row).data(Qt::DecorationRole).value<QIcon>();

  Show("M_box");
  // A new password is typed twice, and the two fields must hold the same text for the box to be
  // locked.
  AnswerDialog({{"Edit1", QStringLiteral("pw")}, {"Edit2", QStringLiteral("pw")}});
  Find("M_box_encrypt")->trigger();
  EXPECT_TRUE(outline->IsEncrypted(row));
  EXPECT_NE(outline->index(row).data(Qt::DecorationRole).value<QIcon>().cacheKey(),
            plainIcon.cacheKey());
  EXPECT_EQ(tree->ListModel()->rowCount(), 0);
  // Opening the menu again runs its rules for the locked box. Compress and properties, on for a
  // plain box, are now off.
  Show("M_box");
  EXPECT_EQ(Find("M_box_encrypt")->text(), T(text::kMenuDecrypt));
  EXPECT_FALSE(Enabled("M_box_compressone"));
  EXPECT_FALSE(Enabled("M_box_property"));

  // Only the wrong password leads to a message, so the prompt is scripted for this attempt and not
  // for the one after it.
  prompt.Expect();
  AnswerDialog({{"E_input", QStringLiteral("wrong")}});
  Find("M_box_encrypt")->trigger();
  EXPECT_EQ(prompt.asked().back().text, LoadText(text::kErrorIncorrectDecryptionPassword));
  EXPECT_TRUE(outline->IsEncrypted(row));

  // The same menu item now decrypts. The message comes back into the list, so the failed attempt
  // did the mailbox no harm.
  AnswerDialog({{"E_input", QStringLiteral("pw")}});
  Find("M_box_encrypt")->trigger();
  EXPECT_FALSE(outline->IsEncrypted(row));
  EXPECT_EQ(tree->ListModel()->rowCount(), 1);
}

TEST_F(MainWindowTest, TheTitleCountsTheUnreadMessages) {
  frame->Manager().Registry().NewBox("work");
  std::vector<int32_t> numbers;
  {
    TMailBox box(frame->Manager().Registry().PathOfName("work"));
    for (int i = 0; i < 2; ++i) {
      TMailHead head;
      head.unread = 1;
      TMemoryStream text{std::string("Subject: s\r\n\r\nbody\r\n")};
      box.AppendMessage(head, text);
      // The number is read after the append, which fills it in, and is needed below to mark the
      // same messages as read.
      numbers.push_back(head.number);
    }
  }
  // Taken before the mailbox window exists, so this is the title without a count. It serves as the
  // first part of the counted title and as the title expected at the end.
  const QString plain = frame->windowTitle();
  frame->CreateMailboxWindow();
  EXPECT_EQ(frame->windowTitle(),
            ToQt(LoadFormat(text::kTitleUnreadCount,
                            {std::string_view(FromQt(plain)), int64_t{2}})));
  TMailboxWindow* tree = frame->MailboxWindow();
  tree->SelectBox(static_cast<TBoxListModel*>(tree->Outline()->model())->RowOfName("work"));
  // Marking both messages read brings the count from 2 to 0, and at zero the title drops the count
  // instead of showing a 0.
  frame->Manager().Operations().SetUnread("work", numbers, 0);
  // The title is read only after the pending events have run.
  QCoreApplication::processEvents();
  EXPECT_EQ(frame->windowTitle(), plain);
}

TEST_F(MainWindowTest, CompressAllLeavesNoWasteInAnyMailbox) {
  frame->Manager().Registry().NewBox("work");
  TMailBox box(frame->Manager().Registry().PathOfName("work"));
  TMailHead head;
  // A message of 500 bytes is added and deleted again, so that the command has space to win back.
  TMemoryStream text{std::string(500, 'x')};
  box.AppendMessage(head, text);
  box.DeleteMessage(head.number);
  Find("M_box_compress")->trigger();
  EXPECT_EQ(Statistics(box).waste, 0);
  // No text may remain in the info label once the command has returned.
  EXPECT_TRUE(Find<QLabel>("P_info")->text().isEmpty());
}

TEST_F(MainWindowTest, TheToolbarSwitchesBetweenItsTwoSizes) {
  // The buttons stand in one row from x = 16 without gaps, each starting where the last one ended.
  // The ninth is at 16 + 8 * 65 = 536 when large and at 16 + 8 * 32 = 272 when small.
  const auto expectLayout = [this](int toolbarHeight, QSize button, Qt::ToolButtonStyle style) {
    EXPECT_EQ(Find<QWidget>("P_toolbar")->height(), toolbarHeight);
    int x = 16;
    for (const char* name : {"Btn_check", "Btn_new", "Btn_reply", "Btn_forward", "Btn_transfer",
                             "Btn_delete", "Btn_previous", "Btn_next", "Btn_addressbook"}) {
      SCOPED_TRACE(name);
      const QToolButton* b = Find<QToolButton>(name);
      EXPECT_EQ(b->geometry(), QRect(QPoint(x, 3), button));
      EXPECT_EQ(b->toolButtonStyle(), style);
      // A picture alone still says what it does.
      EXPECT_EQ(b->accessibleName(), b->text());
      // The tool tip may say more than the caption but has to begin with it.
      EXPECT_TRUE(b->toolTip().startsWith(b->text()));
      x += button.width();
    }
  };
  frame->show();
  expectLayout(45, QSize(65, 39), Qt::ToolButtonTextUnderIcon);

  // One item switches both ways, and the setting has to follow each time, not only the look of the
  // toolbar.
  Find("M_tools_largebtn")->trigger();
  expectLayout(30, QSize(32, 24), Qt::ToolButtonIconOnly);
  EXPECT_FALSE(frame->Manager().Settings().largeButton);

  Find("M_tools_largebtn")->trigger();
  expectLayout(45, QSize(65, 39), Qt::ToolButtonTextUnderIcon);
  EXPECT_TRUE(frame->Manager().Settings().largeButton);
}

TEST_F(MainWindowTest, TheWindowMenuListsTheChildren) {
  Open(TChildKind::kMailbox, QStringLiteral("收件箱"));
  Open(TChildKind::kViewer, QStringLiteral("viewer"));
  // In creation order the mailbox is windows[0] and the viewer windows[1], whichever of them is
  // active.
  const QList<QMdiSubWindow*> windows = frame->MdiArea()->subWindowList(QMdiArea::CreationOrder);
  frame->MdiArea()->setActiveSubWindow(windows[1]);

  Show("M_win");
  const auto listed = [this] {
    QStringList list;
    const QList<QAction*> items = Find<QMenu>("M_win")->actions();
    // The first four actions are fixed, at indexes 0 to 3, so the children start at index 4. A
    // star stands for the check mark of the active one.
    for (qsizetype i = 4; i < items.size(); ++i) {  // cascade, tile, arrange, separator
      list << items[i]->text() + (items[i]->isChecked() ? QStringLiteral(" *") : QString());
    }
    return list;
  };
  EXPECT_EQ(listed(), (QStringList{QStringLiteral(u"&1 收件箱"), QStringLiteral("&2 viewer *")}));

  // Index 4 is the first child, so this chooses the mailbox while the viewer is active and must
  // bring it to the front.
  Find<QMenu>("M_win")->actions()[4]->trigger();
  EXPECT_EQ(frame->MdiArea()->activeSubWindow(), windows[0]);
  windows[1]->close();
  Show("M_win");  // built afresh each time: a closed window leaves the list
  EXPECT_EQ(listed(), (QStringList{QStringLiteral(u"&1 收件箱 *")}));
}

TEST_F(MainWindowTest, SortItemsPostTheKeyAndDirection) {
  FakeChild& box = Open(TChildKind::kMailbox, QStringLiteral("box"));
  // Choosing a key keeps the current direction, which starts as ascending, and gives {1, true}.
  // The ascending item then turns the direction round for the same key and gives {1, false}.
  Find("M_sort_date")->trigger();
  Find("M_sort_ascender")->trigger();
  // The sort orders are posted, so they reach the child only when the event loop runs.
  QCoreApplication::processEvents();
  EXPECT_EQ(box.sortOrders, (std::vector<std::pair<int, bool>>{{1, true}, {1, false}}));
  EXPECT_FALSE(Find("M_sort_none")->isChecked());
  EXPECT_TRUE(Find("M_sort_date")->isChecked());

  Find("M_sort_size")->trigger();  // one key at a time
  EXPECT_FALSE(Find("M_sort_date")->isChecked());
  EXPECT_TRUE(Find("M_sort_size")->isChecked());
}

TEST_F(MainWindowTest, EmptyTrashAnsweredNoChangesNothing) {
  // The answer No is scripted before the command, which asks once and waits for it.
  prompt.Expect(msgresult::kNo);
  Find("M_box_emptytrash")->trigger();
  ASSERT_EQ(prompt.asked().size(), 1u);
  const std::string trash(LoadText(text::kTrashBox));
  // The text is a warning and a question with an empty line between them, and both name the trash
  // mailbox.
  EXPECT_EQ(prompt.asked()[0].text,
            LoadFormat(text::kWarningMailDeletedCannotRestored, {std::string_view(trash)}) +
                "\r\n\r\n" + LoadFormat(text::kConfirmEmpty, {std::string_view(trash)}));
  EXPECT_EQ(prompt.asked()[0].buttons, msgbtn::kYesNo);
}

TEST_F(MainWindowTest, SettingChangesMoveTheCheckMarks) {
  // The change is announced through the hub and no menu item is touched, so the check mark shows
  // that the frame listens.
  hub.SettingChanged(TSettingChange::kWordwrapOn);
  EXPECT_TRUE(Find("M_edit_wordwrap")->isChecked());
  hub.SettingChanged(TSettingChange::kMailTitleHidden);
  EXPECT_FALSE(Find("M_tools_title")->isChecked());
  // The mark is on from the first announcement, so triggering the item switches word wrap off.
  Find("M_edit_wordwrap")->trigger();  // the menu changes the setting and says so
  EXPECT_FALSE(frame->Manager().Settings().wordwrap);
}

TEST_F(MainWindowTest, ClearPasswordsForgetsEveryRememberedOne) {
  frame->Manager().Passwords().Remember("pop.example.org", "me", "secret");
  Find("M_tools_clearpwd")->trigger();
  EXPECT_EQ(frame->Manager().Passwords().Count(), 0u);
  // The command neither asks first nor reports afterwards.
  EXPECT_TRUE(prompt.asked().empty());
}

TEST_F(MainWindowTest, TheWindowKeepsItsPlaceBetweenRuns) {
  frame->show();
  frame->resize(700, 500);
  frame->move(40, 30);
  frame->close();
  MakeFrame();  // the settings are written back as the old frame goes
  // The value is read through the new frame's manager, so it has been to the settings file and
  // back.
  const std::string saved = frame->Manager().Setup().Read(setting::kMainPlace);
  EXPECT_EQ(saved.substr(0, 2), "0,");
  frame->show();
  EXPECT_EQ(frame->size(), QSize(700, 500));

  // A damaged value applies what it can and stops where it fails.
  frame->Manager().Setup().Write(setting::kMainPlace, "");
  MakeFrame();
  frame->show();
  // The size of an undamaged start is noted here, to compare with after the bad value.
  const QSize fresh = frame->size();
  // The items are read from left to right. 10 and 20 become the position, x is not a number and
  // ends the reading, so the 300 after it is not used and the size stays as it was.
  frame->Manager().Setup().Write(setting::kMainPlace, "0,10,20,x,300");
  MakeFrame();
  frame->show();
  EXPECT_EQ(frame->pos(), QPoint(10, 20));
  EXPECT_EQ(frame->size(), fresh) << "the width and height after a bad item are not read";
}

}  // namespace
}  // namespace kestrel::ui::test
