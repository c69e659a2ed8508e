// Entries of a book on disk, the list of books and the recipient lookup.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "addressbook/address_books.h"
#include "addressbook/address_entries.h"
#include "message/runtime_address.h"
#include "resources/text_table.h"
#include "tests/support/temp_dir.h"

namespace kestrel {
namespace {

TAddressNote Note(std::string nickname, std::string address) {
  TAddressNote note;
  note.head.Nickname = std::move(nickname);
  note.head.Address = std::move(address);
  return note;
}

class AddressBookTest : public ::testing::Test {
 protected:
  std::string Base(const char* name) const { return dir.File(name); }
  test::TempDir dir;
  TAddressBox book{dir.File("address")};
};

TEST_F(AddressBookTest, AddedEntryReadsBackWithItsIssuedIdentity) {
  TAddressNote note = Note("wang", "w1");
  note.Company = "Co";
  note.Notes = {"one", "two"};
  AddNote(book, note);
  EXPECT_EQ(note.head.Id, 1);
  TAddressNote back;
  back.HomeTel = "stale";
  LoadNote(book, 1, back);
  EXPECT_EQ(back, note);

  TMemoryStream text;
  ASSERT_TRUE(book.ReadMessage(1, text));
  EXPECT_EQ(text.Bytes(),
            "HomeTel: \r\nOfficeTel: \r\nCompany: Co\r\nHomeAddress: \r\nPostCode: \r\nFax: \r\n"
            "HomePage: \r\n\r\none\r\ntwo\r\n");
}

TEST_F(AddressBookTest, LongNicknameAndAddressAreStoredCut) {
  TAddressNote note = Note(std::string(40, 'n'), std::string(70, 'a'));
  AddNote(book, note);
  std::vector<TAddressHead> heads;
  LoadEntryHeads(book, heads);
  ASSERT_EQ(heads.size(), 1u);
  EXPECT_EQ(heads[0].Nickname, std::string(32, 'n'));
  EXPECT_EQ(heads[0].Address, std::string(64, 'a'));
}

TEST_F(AddressBookTest, HeadsListPresentEntriesInFileOrder) {
  for (const char* name : {"a", "b", "c"}) {
    TAddressNote note = Note(name, std::string(name) + "@x");
    AddNote(book, note);
  }
  ASSERT_TRUE(DeleteEntry(book, 2));
  EXPECT_FALSE(DeleteEntry(book, 9));
  std::vector<TAddressHead> heads;
  LoadEntryHeads(book, heads);
  ASSERT_EQ(heads.size(), 2u);
  EXPECT_EQ(heads[0], (TAddressHead{1, 0, "a", "a@x"}));
  EXPECT_EQ(heads[1], (TAddressHead{3, 0, "c", "c@x"}));
}

TEST_F(AddressBookTest, LoadNoteOfAnAbsentEntryLeavesTheNoteCleared) {
  TAddressNote note = Note("x", "y");
  note.Notes = {"n"};
  LoadNote(book, 5, note);
  EXPECT_EQ(note, TAddressNote());
}

TEST_F(AddressBookTest, FindAddressIgnoresAsciiCaseOnlyAndTakesTheFirst) {
  TAddressNote first = Note("Wang", "w1");
  TAddressNote second = Note("wang", "w2");
  TAddressNote chinese = Note("\xCD\xF5", "w3");
  AddNote(book, first);
  AddNote(book, second);
  AddNote(book, chinese);
  EXPECT_EQ(FindAddress(book, "wang"), "w1");
  EXPECT_EQ(FindEntry(book, "WANG"), 1);
  EXPECT_EQ(FindAddress(book, "\xCD\xF5"), "w3");
  EXPECT_EQ(FindAddress(book, "\xCD\xD5"), "");  // two-byte characters compared exactly
  EXPECT_EQ(FindEntry(book, "li"), kNoEntry);
  DeleteEntry(book, 1);
  EXPECT_EQ(FindAddress(book, "wang"), "w2");
}

TEST_F(AddressBookTest, SetAddressKeepsIdentityAndDetailsOrAddsAnEntry) {
  TAddressNote note = Note("wang", "w1");
  note.HomeTel = "123";
  note.Notes = {"keep me"};
  AddNote(book, note);
  SetAddress(book, "WANG", "w9");
  TAddressNote back;
  LoadNote(book, 1, back);
  EXPECT_EQ(back.head.Address, "w9");
  EXPECT_EQ(back.head.Nickname, "wang");
  EXPECT_EQ(back.HomeTel, "123");
  EXPECT_EQ(back.Notes, std::vector<std::string>{"keep me"});

  SetAddress(book, "li", "l1");
  EXPECT_EQ(FindEntry(book, "li"), 2);
  std::vector<TAddressHead> heads;
  LoadEntryHeads(book, heads);
  EXPECT_EQ(heads.size(), 2u);
}

TEST_F(AddressBookTest, SaveNoteOfAnUnstoredNoteChangesNothing) {
  TAddressNote note = Note("ghost", "g");
  SaveNote(book, note);
  std::vector<TAddressHead> heads;
  LoadEntryHeads(book, heads);
  EXPECT_TRUE(heads.empty());
}

TEST_F(AddressBookTest, EntryTextLongerThanAnyEntryIsAReadError) {
  TAddressNote note = Note("big", "b");
  note.Notes.assign(1, std::string(kMaxEntryTextBytes, 'x'));
  AddNote(book, note);
  TAddressNote back;
  EXPECT_THROW(LoadNote(book, 1, back), EFileException);
}

TEST_F(AddressBookTest, BooksListDefaultFirstThenFurtherBooksByFileName) {
  const std::string books = dir.File("Address");
  std::filesystem::create_directory(books);
  const std::string work = NewBook(books, "work");
  const std::string chinese1 = NewBook(books, "\xC5\xF3\xD3\xD1");
  const std::string chinese2 = NewBook(books, "\xCD\xAC\xCA\xC2");
  const std::string work2 = NewBook(books, "Work2");
  EXPECT_EQ(work, books + "/WORKA1");
  EXPECT_EQ(chinese1, books + "/AAAAA1");
  EXPECT_EQ(chinese2, books + "/AAAAA2");
  EXPECT_EQ(work2, books + "/WORKA2");
  dir.Write("Address/notes.txt", "not a book");

  const std::vector<TBookPlace> places = ListBooks(Base("address"), books);
  ASSERT_EQ(places.size(), 5u);
  EXPECT_EQ(places[0].name, LoadText(1806));
  EXPECT_EQ(places[0].basePath, Base("address"));
  EXPECT_EQ(places[1].name, "\xC5\xF3\xD3\xD1");
  EXPECT_EQ(places[1].basePath, chinese1);
  EXPECT_EQ(places[2].name, "\xCD\xAC\xCA\xC2");
  EXPECT_EQ(places[3].name, "work");
  EXPECT_EQ(places[4].name, "Work2");

  TAddressBox renamed(work);
  RenameBook(renamed, "office");
  DeleteBook(chinese2);
  EXPECT_FALSE(std::filesystem::exists(chinese2 + ".IND"));
  EXPECT_FALSE(std::filesystem::exists(chinese2 + ".BOX"));
  const std::vector<TBookPlace> after = ListBooks(Base("address"), books);
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(after[2].name, "office");
  EXPECT_EQ(after[2].basePath, work);
}

TEST_F(AddressBookTest, ListingSkipsNonBooksAndFailsOnAnUnreadableIndex) {
  const std::string books = dir.File("Address");
  std::filesystem::create_directory(books);
  std::filesystem::create_symlink(dir.File("nowhere"), books + "/LINKA1.IND");
  EXPECT_EQ(ListBooks(Base("address"), books).size(), 1u);  // a dangling link is no book
  EXPECT_EQ(ListBooks(Base("address"), dir.File("none")).size(), 1u);  // no directory yet
  dir.Write("Address/SHORT1.IND", "QRT");  // shorter than its header
  EXPECT_THROW(ListBooks(Base("address"), books), EFileException);
}

TEST_F(AddressBookTest, LookupTriesNamesThenBooksInOrderThenTheAtSign) {
  const std::string books = dir.File("Address");
  std::filesystem::create_directory(books);
  TAddressBox further(NewBook(books, "more"));
  TAddressNote inDefault = Note("wang", "default@x");
  TAddressNote inFurther = Note("wang", "further@x");
  TAddressNote onlyFurther = Note("li", "li@x");
  AddNote(book, inDefault);
  AddNote(further, inFurther);
  AddNote(further, onlyFurther);
  TRuntimeAddress names;
  names.Add("Zhao", "zhao@x");
  std::vector<TOpenBook> open = OpenBooks(Base("address"), books);

  struct TLookupCase {
    const char* nickname;
    const char* address;
  };
  const TLookupCase cases[] = {
      {"Zhao", "zhao@x"},        // the name list first, exact
      {"zhao", ""},              // the name list does not ignore case, and no book knows it
      {"WANG", "default@x"},     // the first book that knows it
      {"li", "li@x"},            // a further book
      {"x@y.cn", "x@y.cn"},      // an address stands for itself
      {"nobody", ""},
  };
  for (const TLookupCase& c : cases) {
    SCOPED_TRACE(c.nickname);
    EXPECT_EQ(LookupAddress(c.nickname, names, open), c.address);
  }
}

}  // namespace
}  // namespace kestrel
