// The address book window on a real X server with the program's font and Qt's Chinese
// texts: over the main window at both toolbar sizes, expanded and compact, as the
// compose window's picker, and the nickname dialog showing a sender.

#include <gtest/gtest.h>

#include <QApplication>
#include <QListView>
#include <QTest>
#include <QToolButton>

#include "addressbook/address_books.h"
#include "addressbook/address_entries.h"
#include "tests/ui/frame/frame_fixture.h"
#include "tests/ui/support/screenshot.h"
#include "ui/addressbook/address_book_window.h"
#include "ui/addressbook/nickname_dialog.h"
#include "ui/app/app_setup.h"

namespace kestrel::ui::test {
namespace {

// Fills the default address book with six people and shows the main window, which the tests then
// use as parent and background for the address windows.
class AddressBookScreenTest : public testing::Test, public FrameFixture {
 protected:
  // Runs once, before the first fixture object is built, so the frame is already created with the
  // program's application settings.
  static void SetUpTestSuite() { SetUpApplication(*qApp); }
  void SetUp() override {
    // 张三, 李四, 王五, 赵六 and two Latin nicknames, one with full details.
    const std::pair<const char*, const char*> people[] = {
        {"\xD5\xC5\xC8\xFD", "zhang.san@example.com"}, {"\xC0\xEE\xCB\xC4", "li.si@example.cn"},
        {"\xCD\xF5\xCE\xE5", "wangwu@example.com.cn"}, {"\xD5\xD4\xC1\xF9", "zhao6@example.cn"},
        {"alice", "alice@example.org"},               {"team", "team@example.com"}};
    // Taken by reference, so that the notes go into the manager's own book, the one the windows
    // will list.
    TAddressBox& book = frame->Manager().DefaultAddressBook();
    for (const auto& [nickname, address] : people) {
      TAddressNote note;
      note.head.Nickname = nickname;
      note.head.Address = address;
      note.HomeTel = "010-62751234";
      note.OfficeTel = "010-62759876";
      note.Fax = "010-62750000";
      note.Company = "\xB1\xB1\xBE\xA9\xB4\xF3\xD1\xA7";  // 北京大学
      note.Notes = {"\xCF\xC2\xD6\xDC\xD2\xBB\xBF\xAA\xBB\xE1"};  // 下周一开会
      AddNote(book, note);
    }
    // Adds a second book beside the default one before any address window is opened, so that there
    // is more than one book in the directory.
    NewBook(frame->AddressBooks().directory, "\xC5\xF3\xD3\xD1");  // 朋友
    frame->CreateMailboxWindow();
    frame->resize(900, 600);
    frame->show();
    // The pictures are copied from the screen, so the window must really have been drawn; a test
    // that went on too early could save an empty area.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
  }
};

TEST_F(AddressBookScreenTest, TheWindowOverTheFrameAtBothToolbarSizes) {
  // The window has the frame as parent but lives on the stack. It is destroyed at the end of the
  // test body, before the fixture's frame, so the frame does not try to delete it as a child.
  TAddressBookWindow window(frame->AddressBooks(), TAddressBookWindow::TPage::kProperty,
                            frame.get());
  // Offset by 150 and 110 pixels, which puts the window's corner well inside the 900 by 600 frame
  // and so within the area that is saved.
  window.move(frame->geometry().topLeft() + QPoint(150, 110));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The toolbar is laid out anew while the address window stays open, so the two saved areas
  // differ in the toolbar size only.
  frame->LayoutToolbar(true);
  EXPECT_FALSE(kestrel::test::SaveScreenArea(frame->frameGeometry(), QStringLiteral("addressbook-over-frame-large")).isEmpty());
  frame->LayoutToolbar(false);
  EXPECT_FALSE(kestrel::test::SaveScreenArea(frame->frameGeometry(), QStringLiteral("addressbook-over-frame-small")).isEmpty());
  EXPECT_FALSE(kestrel::test::SaveScreenshot(window, QStringLiteral("addressbook-compact")).isEmpty());
  window.SB_expand->click();
  // The list takes the focus before the keys are sent, so that the picture shows it focused with
  // the current row moved down.
  window.ListBox->setFocus();
  QTest::keyClick(window.ListBox, Qt::Key_Down);
  QTest::keyClick(window.ListBox, Qt::Key_Down);
  EXPECT_FALSE(kestrel::test::SaveScreenshot(window, QStringLiteral("addressbook-expanded")).isEmpty());
  window.SB_compact->click();
}

TEST_F(AddressBookScreenTest, ThePickerAndTheNicknameDialog) {
  TAddressBookWindow picker(frame->AddressBooks(), TAddressBookWindow::TPage::kToCc, frame.get());
  picker.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
  QItemSelectionModel* selection = picker.ListBox->selectionModel();
  // ClearAndSelect drops the earlier choice, so each AddTo below takes a single person: row 0 goes
  // to To and row 4 to Cc. SetUp adds six people, so row 4 is there.
  selection->select(picker.ListBox->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
  picker.AddTo(TAddressBookWindow::kTo);
  selection->select(picker.ListBox->model()->index(4, 0), QItemSelectionModel::ClearAndSelect);
  picker.AddTo(TAddressBookWindow::kCc);
  EXPECT_FALSE(kestrel::test::SaveScreenshot(picker, QStringLiteral("addressbook-picker")).isEmpty());

  TNicknameDialog dialog(TNicknameDialog::TForm::kDisplay, "\xD5\xC5\xC8\xFD",
                         "zhang.san@example.com", frame.get());
  // Called before the dialog is shown, so that the offer is part of the picture. The display form
  // gets its nickname and address straight from the arguments, as it would for the sender of a
  // message.
  dialog.OfferAddToBook(frame->AddressBooks());
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_FALSE(kestrel::test::SaveScreenshot(dialog, QStringLiteral("nickname-display")).isEmpty());
  // The same dialog class in its editing form, with another person, to have both forms side by
  // side in the pictures.
  TNicknameDialog edit(TNicknameDialog::TForm::kEdit, "\xC0\xEE\xCB\xC4", "li.si@example.cn",
                       frame.get());
  edit.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
  EXPECT_FALSE(kestrel::test::SaveScreenshot(edit, QStringLiteral("nickname-edit")).isEmpty());
}

}  // namespace
}  // namespace kestrel::ui::test
