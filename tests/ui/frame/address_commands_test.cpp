// The frame's address book commands: File › Import of a fixture file of each program,
// which adds every entry and tells the count, or adds nothing and says why; and the
// toolbar button and the tools menu item, which open the address book window.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QToolButton>

#include "addressbook/address_entries.h"
#include "app/box_registry.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "tests/ui/frame/frame_fixture.h"
#include "ui/addressbook/address_book_window.h"
#include "ui/shared/text_convert.h"

namespace kestrel::ui {
namespace {

class AddressCommandsTest : public testing::Test, public test::FrameFixture {
 protected:
  // Reads the default address book back through its loader rather than through a window, so the
  // tests see what an import stored.
  std::vector<TAddressHead> DefaultHeads() {
    std::vector<TAddressHead> heads;
    LoadEntryHeads(frame->Manager().DefaultAddressBook(), heads);
    return heads;
  }
  void Import(const char* item, const std::string& file) {
    // The replaced chooser hands back the given path, so no file dialog opens. The path is
    // captured by value because the frame keeps the function after Import has returned.
    frame->ChooseImportFile = [file](int) { return ToQt(file); };
    Find(item)->trigger();
  }
};

TEST_F(AddressCommandsTest, ImportAddsTheWholeFileAndTellsTheCount) {
  const struct {
    const char* item;
    const char* name;
    std::string bytes;
  } files[] = {
      {"M_import_Eudora", "nndbase.txt",
       "alias wang w1@example.cn\r\nnote wang first\x03second\r\nalias team a1, b1\r\n"},
      {"M_import_netscape", "address.htm",
       "<DL>\r\n<DT><A HREF=\"mailto:li@example.cn\">\xC0\xEE\xCB\xC4</A>\r\n<DD>friend\r\n"
       "</DL>\r\n"},
  };
  size_t total = 0;
  for (const auto& file : files) {
    // The prompt is scripted before the command, because the result message is asked while the
    // item's trigger is still running.
    prompt.Expect();
    Import(file.item, dir.Write(file.name, file.bytes));
    ASSERT_FALSE(prompt.asked().empty());
    // The first file adds two entries, wang and team, as its note line belongs to wang and is no
    // entry. The second file adds one, which makes the total 3.
    const size_t added = total == 0 ? 2 : 1;
    total += added;
    // The message counts the entries of this file alone, 2 and then 1, not the running total.
    EXPECT_EQ(prompt.asked().back().text,
              LoadFormat(text::kResultAddressesImportedIntoAddressBook,
                         {static_cast<int64_t>(added)}));
    EXPECT_EQ(prompt.asked().back().kind, TMsgKind::kInformation);
  }
  const std::vector<TAddressHead> heads = DefaultHeads();
  ASSERT_EQ(heads.size(), total);
  EXPECT_EQ(heads[0].Nickname, "wang");
  // Both files go into the same book in the order of their import. The team alias has two
  // addresses, a1 and b1, and its head carries the first.
  EXPECT_EQ(heads[1].Address, "a1");
  EXPECT_EQ(heads[2].Nickname, "\xC0\xEE\xCB\xC4");
}

TEST_F(AddressCommandsTest, ABadFileAddsNothingAndSaysWhy) {
  const std::string good = "alias wang w1@example.cn\r\n";
  // The faulty line in each bad file comes after a valid entry, so an import that stored entries
  // as it read them would leave some behind.
  const struct {
    const char* item;
    std::string file;
    std::string reason;
  } rows[] = {
      {"M_import_Eudora", dir.Write("bad.txt", good + "# comment\r\n" + good),
       std::string(LoadText(text::kErrorInvalidAddressFormat))},
      {"M_import_netscape",
       dir.Write("bad.htm", "<DT><A HREF=\"mailto:a@b.cn\">a</A>\r\n<DT><A HREF=x>b</A>\r\n"),
       std::string(LoadText(text::kErrorInvalidAddressFormat))},
      {"M_import_Eudora", dir.File("missing.txt"), "missing.txt"},
  };
  for (const auto& row : rows) {
    prompt.Expect();
    Import(row.item, row.file);
    ASSERT_FALSE(prompt.asked().empty());
    EXPECT_EQ(prompt.asked().back().kind, TMsgKind::kError);
    // The reason is looked for inside the message, which may hold more text. For the missing file
    // it is enough that the message names the file.
    EXPECT_NE(prompt.asked().back().text.find(row.reason), std::string::npos)
        << prompt.asked().back().text;
  }
  // One look after all the rows is enough, since an entry kept from any of them would still be in
  // the book.
  EXPECT_TRUE(DefaultHeads().empty());
}

TEST_F(AddressCommandsTest, NoFileChosenImportsNothing) {
  // An empty path is what the frame sees when the user picks no file: the command ends without any
  // message.
  Import("M_import_Eudora", "");
  EXPECT_TRUE(prompt.asked().empty());
}

TEST_F(AddressCommandsTest, TheButtonAndTheMenuItemOpenTheAddressBook) {
  for (const bool button : {true, false}) {
    int opened = 0;
    // The address book is modal, so the click or trigger below does not return until it closes.
    // The timer is set first and fires inside the window's own event loop, where it presses the
    // close button.
    QTimer::singleShot(0, [&opened] {
      auto* window = qobject_cast<TAddressBookWindow*>(QApplication::activeModalWidget());
      // A failed assertion here leaves only the lambda, so the count checked after the command
      // also shows that no window was found.
      ASSERT_NE(window, nullptr);
      ++opened;
      window->Btn_close->click();
    });
    if (button) {
      Find<QToolButton>("Btn_addressbook")->click();
    } else {
      Find("M_tools_addressbook")->trigger();
    }
    EXPECT_EQ(opened, 1) << (button ? "button" : "menu");
  }
}

}  // namespace
}  // namespace kestrel::ui
