// The address book window driven as a person would: entries added, renamed, edited and
// deleted on the editing page; the incremental search; books made, renamed and deleted;
// the picker handing back nicknames; and the compact or expanded view kept between runs.

#include "ui/addressbook/address_book_window.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "addressbook/address_books.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "tests/ui/addressbook/address_book_fixture.h"
#include "ui/addressbook/entry_list_model.h"
#include "ui/shared/text_convert.h"

namespace kestrel::ui {
namespace {

using test::AddressBookTest;

// Each test opens a real window over the fixture's books, works its buttons and list, and compares
// what the window shows with what the book files hold. The window's questions go through
// AskNickname and AskText, which the Answer helpers replace, while confirmations and error reports
// go to the fixture's scripted prompt. An answer must be in place before the click that asks for
// it. Heads opens the book anew, so it sees what has been stored and not what the window keeps in
// memory.
class AddressBookWindowTest : public AddressBookTest {
 protected:
  std::unique_ptr<TAddressBookWindow> Open(TAddressBookWindow::TPage page =
                                               TAddressBookWindow::TPage::kProperty) {
    auto window = std::make_unique<TAddressBookWindow>(Books(), page);
    window->show();
    // Pending show and layout events are handled here, so that the list has its real geometry when
    // Click and the height checks ask for visualRect.
    QCoreApplication::processEvents();
    return window;
  }
  static QString ShownName(const TAddressBookWindow& window, int row) {
    return window.Entries()->index(row, 0).data().toString();
  }
  static QStringList ShownNames(const TAddressBookWindow& window) {
    QStringList names;
    for (int row = 0; row < window.Entries()->rowCount(); ++row) names << ShownName(window, row);
    return names;
  }
  static void Click(TAddressBookWindow& window, int row) {
    const QRect place = window.ListBox->visualRect(window.Entries()->index(row, 0));
    // visualRect gives viewport coordinates, so the click is sent to the viewport; sent to ListBox
    // itself, it would be off by the frame.
    QTest::mouseClick(window.ListBox->viewport(), Qt::LeftButton, {}, place.center());
  }
  // Answers the next nickname question with (name, address), or cancels it.
  static void AnswerNickname(TAddressBookWindow& window, std::string name, std::string address,
                             bool ok = true) {
    // The values are captured by copy because the handler runs later, at the click. It stays in
    // place until replaced, so one call can answer several questions, and it fills in both values
    // even when it reports a cancel.
    window.AskNickname = [=](std::string& n, std::string& a) {
      n = name;
      a = address;
      return ok;
    };
  }
  static void AnswerText(TAddressBookWindow& window, std::string text, QString* asked = nullptr) {
    window.AskText = [=](const QString& prompt, std::string& t) {
      // The text offered for editing is noted before it is overwritten, in the form "prompt|old
      // text". The pointer is kept in the handler, so the string behind it must live until the
      // last click that asks.
      if (asked) *asked = prompt + QStringLiteral("|") + ToQt(t);
      t = text;
      return true;
    };
  }
};

TEST_F(AddressBookWindowTest, EntriesAreAddedRenamedEditedAndDeletedInTheBook) {
  Add(DefaultBase(), "zhao", "z@example.cn");
  auto window = Open();
  ASSERT_EQ(ShownNames(*window), QStringList{QStringLiteral("zhao")});
  EXPECT_EQ(window->E_mailaddress->text(), QStringLiteral("z@example.cn"));  // shown at once

  // 王五, with a nickname and an address longer than their fields.
  const std::string wang = "\xCD\xF5\xCE\xE5";
  // Lengths count bytes, not characters: the two Chinese characters take 4 bytes, so of the 40 x's
  // only 28 fit in a nickname of 32 bytes, as the next check expects.
  AnswerNickname(*window, wang + std::string(40, 'x'), std::string(70, 'a'));
  window->Btn_new->click();
  EXPECT_EQ(ShownNames(*window),
            (QStringList{QStringLiteral("zhao"), ToQt(wang + std::string(28, 'x'))}));
  EXPECT_EQ(window->CurrentRow(), 1);

  // The answer replaces the selected entry's nickname and address together. As "li" sorts before
  // "zhao", the entry moves from row 1 to row 0, and the input line has to follow it.
  AnswerNickname(*window, "li", "li@example.cn");
  window->Btn_rename->click();
  EXPECT_EQ(ShownNames(*window), (QStringList{QStringLiteral("li"), QStringLiteral("zhao")}));
  EXPECT_EQ(window->E_input->text(), QStringLiteral("li"));

  // One digit more than fits would do; of these 30 the stored field keeps 24, as checked below.
  window->E_htel->setText(QString(30, QLatin1Char('1')));
  window->E_company->setText(ToQt("\xB1\xB1\xBE\xA9\xB4\xF3\xD1\xA7"));  // 北京大学
  // The colon and the line break must both survive storing: the note comes back as two lines, with
  // the colon still inside the first.
  window->M_info->setPlainText(QStringLiteral("first: line\nsecond"));
  window->Btn_save->click();

  // Heads follows the order of the records, not the sorted order of the list, so "li" is at index
  // 1 here although the window shows it in row 0.
  std::vector<TAddressHead> heads = Heads(DefaultBase());
  ASSERT_EQ(heads.size(), 2u);
  EXPECT_EQ(heads[1].Nickname, "li");  // the renamed entry kept its record
  TAddressBox book(DefaultBase());
  TAddressNote note;
  LoadNote(book, heads[1].Id, note);
  EXPECT_EQ(note.head.Address, "li@example.cn");
  EXPECT_EQ(note.HomeTel, std::string(24, '1'));
  EXPECT_EQ(note.Company, "\xB1\xB1\xBE\xA9\xB4\xF3\xD1\xA7");
  EXPECT_EQ(note.Notes, (std::vector<std::string>{"first: line", "second"}));

  Click(*window, 1);  // zhao, then back: the page shows what each entry holds
  // This entry has no home telephone, so an empty field proves that the previous entry's digits
  // were cleared.
  EXPECT_TRUE(window->E_htel->text().isEmpty());
  Click(*window, 0);
  EXPECT_EQ(window->M_info->toPlainText(), QStringLiteral("first: line\nsecond"));

  window->Btn_delete->click();
  EXPECT_EQ(ShownNames(*window), QStringList{QStringLiteral("zhao")});
  heads = Heads(DefaultBase());
  ASSERT_EQ(heads.size(), 1u);
  EXPECT_EQ(heads[0].Nickname, "zhao");
}

TEST_F(AddressBookWindowTest, ACancelledQuestionChangesNothing) {
  Add(DefaultBase(), "zhao", "z@example.cn");
  auto window = Open();
  AnswerNickname(*window, "li", "li@example.cn", /*ok=*/false);
  // Both clicks get the same cancelled answer. The handler has already filled in "li", so a window
  // that ignored the returned false would show or store it.
  window->Btn_new->click();
  window->Btn_rename->click();
  EXPECT_EQ(ShownNames(*window), QStringList{QStringLiteral("zhao")});
  ASSERT_EQ(Heads(DefaultBase()).size(), 1u);
  EXPECT_EQ(Heads(DefaultBase())[0].Nickname, "zhao");
}

TEST_F(AddressBookWindowTest, TypingSelectsTheFirstEntryNotSortingBeforeIt) {
  // The books are filled out of order on purpose. The list sorts without regard to case, which
  // puts "Wang" between "li" and "wangwu", and the Chinese name comes last because its bytes lie
  // above ASCII.
  for (const char* nickname : {"zhao", "Wang", "li", "wangwu", "\xCD\xF5"})
    Add(DefaultBase(), nickname, "x@example.cn");
  auto window = Open();
  ASSERT_EQ(ShownNames(*window),
            (QStringList{QStringLiteral("li"), QStringLiteral("Wang"), QStringLiteral("wangwu"),
                         QStringLiteral("zhao"), ToQt("\xCD\xF5")}));
  // "w" passes over "li" and stops at "Wang" in row 1. "WANGW" also passes over "Wang", which is
  // shorter and sorts before it, and reaches "wangwu" in row 2. "a" sorts before everything and
  // gives row 0.
  const struct {
    QString typed;
    int row;
  } rows[] = {{QStringLiteral("w"), 1},      {QStringLiteral("WANGW"), 2},
              {QStringLiteral("x"), 3},      {ToQt("\xCD\xF5"), 4},
              {ToQt("\xD5\xC5"), 4},  // 张 sorts after every entry: the last one
              {QStringLiteral("a"), 0}};
  for (const auto& row : rows) {
    // Typing adds to what the line holds, so the previous row's text has to go first.
    window->E_input->clear();
    window->E_input->setFocus();
    test::Type(window->E_input, row.typed);
    EXPECT_EQ(window->CurrentRow(), row.row) << row.typed.toStdString();
    EXPECT_EQ(window->E_input->text(), row.typed);  // the search leaves the typed text alone
  }
  Click(*window, 3);
  // A click does write the nickname into the input line, unlike the search.
  EXPECT_EQ(window->E_input->text(), QStringLiteral("zhao"));
  EXPECT_EQ(window->CurrentRow(), 3);
}

TEST_F(AddressBookWindowTest, BooksAreMadeRenamedAndDeletedButTheDefaultBookStays) {
  Add(DefaultBase(), "zhao", "z@example.cn");
  auto window = Open();
  const std::string defaultName(LoadText(text::kListEntryDefaultAddressBook));

  // Renaming or deleting the default book is refused without a question.
  window->SBrenamebook->click();
  window->SBdeletebook->click();
  EXPECT_EQ(window->CB_books->count(), 1);

  AnswerText(*window, "friends");
  window->SBnewbook->click();
  ASSERT_EQ(window->CB_books->count(), 2);
  EXPECT_EQ(window->CB_books->itemText(1), QStringLiteral("friends"));
  EXPECT_EQ(window->CB_books->currentIndex(), 0);
  // The file name is made from the title's first five letters in capitals and a number, while the
  // list shows the title in full.
  const std::string base = dir.File("Address/FRIEN1");
  EXPECT_TRUE(std::filesystem::exists(base + ".IND"));

  window->CB_books->setCurrentIndex(1);
  // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
  // has to emit it to make the window switch books.
  emit window->CB_books->activated(1);
  EXPECT_EQ(window->Entries()->rowCount(), 0);
  AnswerNickname(*window, "li", "li@example.cn");
  window->Btn_new->click();
  // Both books are counted, to show that the new entry went into the chosen one and not into the
  // default book.
  EXPECT_EQ(Heads(base).size(), 1u);
  EXPECT_EQ(Heads(DefaultBase()).size(), 1u);

  QString asked;
  AnswerText(*window, "\xC5\xF3\xD3\xD1", &asked);  // 朋友
  window->SBrenamebook->click();
  // The old title appears twice: within the question and, after the bar, as the text offered for
  // editing.
  EXPECT_EQ(asked, T(text::kPromptRenameAddressBookPlaceholder, {std::string_view("friends")}) +
                       QStringLiteral("|friends"));
  EXPECT_EQ(window->CB_books->itemText(1), ToQt("\xC5\xF3\xD3\xD1"));
  EXPECT_EQ(window->CB_books->currentIndex(), 1);
  EXPECT_EQ(TAddressBox(base).Header().Title(), "\xC5\xF3\xD3\xD1");  // same files, new title

  // Each click on delete asks once and uses up one expected answer. After kNo the files must still
  // be there; kYes removes the index and the box file and brings the window back to the default
  // book.
  prompt.Expect(msgresult::kNo);
  window->SBdeletebook->click();
  EXPECT_TRUE(std::filesystem::exists(base + ".IND"));
  prompt.Expect(msgresult::kYes);
  window->SBdeletebook->click();
  ASSERT_EQ(prompt.asked().size(), 2u);
  EXPECT_EQ(prompt.asked()[1].text,
            LoadFormat(text::kConfirmDeleteAddressBook, {std::string_view("\xC5\xF3\xD3\xD1")}));
  EXPECT_EQ(prompt.asked()[1].kind, TMsgKind::kConfirmation);
  EXPECT_FALSE(std::filesystem::exists(base + ".IND"));
  EXPECT_FALSE(std::filesystem::exists(base + ".BOX"));
  EXPECT_EQ(window->CB_books->count(), 1);
  EXPECT_EQ(ShownNames(*window), QStringList{QStringLiteral("zhao")});
}

TEST_F(AddressBookWindowTest, AnUnreadableBookIsReportedAndTheWindowGoesOn) {
  dir.Write("Address/BROKE1.IND", "not an index");
  // The report comes while the window is being opened, so it has to be expected before Open.
  prompt.Expect();
  auto window = Open();
  ASSERT_EQ(prompt.asked().size(), 1u);
  EXPECT_EQ(prompt.asked()[0].kind, TMsgKind::kError);
  EXPECT_TRUE(window->isVisible());
}

TEST_F(AddressBookWindowTest, ThePickerHandsBackTheNicknamesOfEachList) {
  for (const char* nickname : {"li", "wang", "zhao"}) Add(DefaultBase(), nickname, "x@e.cn");
  // PickRecipients does not return until the picker is closed, so the steps to run inside it are
  // registered first and end with a click on a closing button.
  test::OnModal([](QWidget& modal) {
    auto& window = dynamic_cast<TAddressBookWindow&>(modal);
    EXPECT_FALSE(window.ToolPanel->isVisible());
    EXPECT_FALSE(window.BottomPanel->isVisible());
    EXPECT_EQ(window.L_to->text(), T(text::kLabelRecipient) + QStringLiteral(":"));
    EXPECT_EQ(window.L_bcc->text(), T(text::kLabelBcc));
    const auto add = [&](const char* name) {
      return window.findChild<QToolButton*>(QString::fromLatin1(name));
    };
    QItemSelectionModel* selection = window.ListBox->selectionModel();
    selection->select(window.Entries()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    selection->select(window.Entries()->index(2, 0), QItemSelectionModel::Select);
    add("SB_addto")->click();
    add("SB_addto")->click();  // twice: each nickname twice
    // "wang" goes into both Bcc and Cc and is then removed from Cc alone, which shows that the
    // lists do not affect each other.
    selection->select(window.Entries()->index(1, 0), QItemSelectionModel::ClearAndSelect);
    add("SB_addbcc")->click();
    add("SB_addcc")->click();
    window.targets_[TAddressBookWindow::kCc]->item(0)->setSelected(true);
    add("SB_removecc")->click();
    // The To list now holds li, zhao, li, zhao. Taking out items 1 and 2 leaves the first "li" and
    // the last "zhao"; removal by name instead of by position would have emptied the list.
    window.targets_[TAddressBookWindow::kTo]->item(1)->setSelected(true);
    window.targets_[TAddressBookWindow::kTo]->item(2)->setSelected(true);
    add("SB_removeto")->click();
    window.BtnOK->click();
  });
  const std::optional<TPickedRecipients> picked =
      TAddressBookWindow::PickRecipients(Books(), nullptr);
  ASSERT_TRUE(picked);
  EXPECT_EQ(picked->to, (std::vector<std::string>{"li", "zhao"}));
  EXPECT_TRUE(picked->cc.empty());
  EXPECT_EQ(picked->bcc, std::vector<std::string>{"wang"});

  test::OnModal([](QWidget& modal) {
    auto& window = dynamic_cast<TAddressBookWindow&>(modal);
    window.ListBox->selectionModel()->select(window.Entries()->index(0, 0),
                                             QItemSelectionModel::Select);
    window.findChild<QToolButton*>(QStringLiteral("SB_addto"))->click();
    window.BtnCancel->click();
  });
  // A cancelled picker gives no value at all, even though a nickname had been added to To.
  EXPECT_FALSE(TAddressBookWindow::PickRecipients(Books(), nullptr));
}

TEST_F(AddressBookWindowTest, TheExpandedViewIsKeptBetweenRuns) {
  Add(DefaultBase(), "li", "li@example.cn");
  int compactHeight = 0;
  {
    // The inner blocks destroy each window before Restart replaces the manager under it. Restart
    // also writes the cached settings back, which is how the choice reaches the next run.
    auto window = Open();
    EXPECT_FALSE(window->Expanded());  // the first run is compact
    EXPECT_TRUE(window->SB_compact->isChecked());
    compactHeight = window->ListBox->visualRect(window->Entries()->index(0, 0)).height();
    window->SB_expand->click();
    EXPECT_TRUE(window->Expanded());
    // An expanded row has the height of two compact ones plus 2 pixels: a compact row of 18 would
    // give 38.
    EXPECT_EQ(window->ListBox->visualRect(window->Entries()->index(0, 0)).height(),
              2 * compactHeight + 2);
  }
  Restart();
  {
    auto window = Open();
    EXPECT_TRUE(window->Expanded());
    EXPECT_TRUE(window->SB_expand->isChecked());
    // The way back has to be stored as well, or the third run would still find the expanded view
    // set in the second.
    window->SB_compact->click();
  }
  Restart();
  auto window = Open();
  EXPECT_FALSE(window->Expanded());
  EXPECT_EQ(window->ListBox->visualRect(window->Entries()->index(0, 0)).height(), compactHeight);
}

}  // namespace
}  // namespace kestrel::ui
