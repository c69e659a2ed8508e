// Entries of a book on disk, the list of books and the recipient lookup.

#include "addressbook/address_entries.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "addressbook/address_books.h"
#include "message/runtime_address.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "tests/support/temp_dir.h"

namespace kestrel {
namespace {

using namespace std::string_literals;

// Runs a book kept on disk as an .IND and a .BOX file through its entry functions, the listing of
// several books and the recipient lookup. Most tests share a fixture that opens one book in a
// temporary directory of its own, change it and read it back by identity, by nickname or as a list
// of heads. The damaged files sit in a table whose test builds a new book for each row, so one
// fault can't reach the next. The tests of further books create a directory beside the default
// book and let NewBook choose the file names in it.
TAddressNote Note(std::string nickname, std::string address) {
  TAddressNote note;
  note.head.Nickname = std::move(nickname);
  note.head.Address = std::move(address);
  return note;
}

class AddressBookTest : public ::testing::Test {
 protected:
  // Gives a path without extension; the book adds .IND and .BOX to it.
  std::string Base(const char* name) const { return dir.File(name); }
  // Must stay declared ahead of book: members are initialised in declaration order, and book takes
  // its path from dir.
  test::TempDir dir;
  TAddressBox book{dir.File("address")};
};

TEST_F(AddressBookTest, AddedEntryReadsBackWithItsIssuedIdentity) {
  TAddressNote note = Note("wang", "w1");
  note.Company = "Co";
  note.Notes = {"one", "two"};
  AddNote(book, note);
  // AddNote writes the issued identity back into the caller's note, which is why it takes a named
  // note and why the comparison below can include the head.
  EXPECT_EQ(note.head.Id, 1);
  TAddressNote back;
  // A leftover value in a field that is stored empty; LoadNote has to overwrite it, or the
  // comparison fails.
  back.HomeTel = "stale";
  LoadNote(book, 1, back);
  EXPECT_EQ(back, note);

  TMemoryStream text;
  ASSERT_TRUE(book.ReadMessage(1, text));
  // The entry text holds the details and notes but neither nickname nor address, which are read
  // from the index. Empty details still get their line, and a blank line parts them from the
  // notes.
  EXPECT_EQ(text.Bytes(),
            "HomeTel: \r\nOfficeTel: \r\nCompany: Co\r\nHomeAddress: \r\nPostCode: \r\nFax: \r\n"
            "HomePage: \r\n\r\none\r\ntwo\r\n");
}

TEST_F(AddressBookTest, LongNicknameAndAddressAreStoredCut) {
  // Both texts are too long for their fields: 40 characters are cut to 32 and 70 to 64, without an
  // error.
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
  // Deleting reports whether the entry was there. The remaining entries keep their identities, so
  // the list below goes from 1 to 3 instead of being renumbered.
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
  // An absent identity is no error. The note is filled beforehand to show that the old contents
  // are cleared and not left for the caller to mistake for the entry.
  LoadNote(book, 5, note);
  EXPECT_EQ(note, TAddressNote());
}

TEST_F(AddressBookTest, FindAddressIgnoresAsciiCaseOnlyAndTakesTheFirst) {
  TAddressNote first = Note("Wang", "w1");
  TAddressNote second = Note("wang", "w2");
  // The second byte F5 and the D5 asked for below differ by 0x20, just as ASCII letters differ in
  // case. Folding case byte by byte in a Latin-1 manner would make the two characters equal.
  TAddressNote chinese = Note("\xCD\xF5", "w3");
  AddNote(book, first);
  AddNote(book, second);
  AddNote(book, chinese);
  EXPECT_EQ(FindAddress(book, "wang"), "w1");
  EXPECT_EQ(FindEntry(book, "WANG"), 1);
  EXPECT_EQ(FindAddress(book, "\xCD\xF5"), "w3");
  EXPECT_EQ(FindAddress(book, "\xCD\xD5"), "");  // two-byte characters compared exactly
  EXPECT_EQ(FindEntry(book, "li"), kNoEntry);
  // With the first match gone, the next entry whose nickname matches has to answer.
  DeleteEntry(book, 1);
  EXPECT_EQ(FindAddress(book, "wang"), "w2");
}

TEST_F(AddressBookTest, SetAddressKeepsIdentityAndDetailsOrAddsAnEntry) {
  TAddressNote note = Note("wang", "w1");
  note.HomeTel = "123";
  note.Notes = {"keep me"};
  AddNote(book, note);
  // The lookup ignores case, so this changes the entry stored as "wang". The spelling passed in is
  // used for the search and doesn't replace the stored nickname.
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
  // The note was not added first, so there is no entry to replace; saving must not turn into
  // adding.
  SaveNote(book, note);
  std::vector<TAddressHead> heads;
  LoadEntryHeads(book, heads);
  EXPECT_TRUE(heads.empty());
}

TEST_F(AddressBookTest, EntryTextLongerThanAnyEntryIsAReadError) {
  TAddressNote note = Note("big", "b");
  // This one line already fills the limit; the detail lines and line ends around it push the entry
  // text over. Adding still succeeds, and the limit shows when the entry is read.
  note.Notes.assign(1, std::string(kMaxEntryTextBytes, 'x'));
  AddNote(book, note);
  TAddressNote back;
  EXPECT_THROW(LoadNote(book, 1, back), EFileException);
}

// Changes the bytes of the book's index file at `at`.
void Patch(const std::string& file, size_t at, const std::string& bytes) {
  // Opening for both input and output keeps the existing bytes; output alone would empty the file
  // first.
  std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
  stream.seekp(static_cast<std::streamoff>(at));
  // The count comes from the string, so zero bytes are written too. Patches that contain them need
  // the s suffix on their literal, because a plain literal would end at its first zero.
  stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One row of the damage table. The damage function gets the path without extension, so it can
// reach either file of the book.
struct TDamagedBook {
  const char* fault;
  std::function<void(const std::string& base)> damage;
  size_t heads;        // entries listed afterwards
  bool noteReadFails;  // LoadNote of the first entry raises EFileException
};

// Where the first record starts in the index file; the patches add a field's offset to it. The
// next record follows 176 bytes later, at 240.
constexpr size_t kFirstRecord = 64;

// Damaged books: each gives a defined listing and either the entry or a file error.
const TDamagedBook kDamagedBooks[] = {
    {"nickname length byte beyond its field",
     [](const std::string& base) { Patch(base + ".IND", kFirstRecord + 18, "ÿ"); }, 2, false},
    {"entry text offset past the end of the box file",
     [](const std::string& base) { Patch(base + ".IND", kFirstRecord + 5, "\x00\x00\x00\x70"s); },
     2, true},
    {"entry text longer than any entry",
     [](const std::string& base) { Patch(base + ".IND", kFirstRecord + 9, "\x00\x00\x20\x00"s); },
     2, true},
    {"index cut inside the last record",
     [](const std::string& base) {
       // Cuts the file at 64 + 176 + 100 = 340 bytes. The first record, from 64 to 240, stays
       // whole, and 100 of the second's 176 bytes remain, so one entry is listed and it can still
       // be read.
       std::filesystem::resize_file(base + ".IND", kFirstRecord + 176 + 100);
     },
     1, false},
    {"box file missing", [](const std::string& base) { std::filesystem::remove(base + ".BOX"); }, 2,
     true},
};

TEST(DamagedAddressBook, ListsWhatIsThereAndReportsWhatCannotBeRead) {
  for (const TDamagedBook& c : kDamagedBooks) {
    SCOPED_TRACE(c.fault);
    test::TempDir dir;
    const std::string base = dir.File("address");
    {
      // The block ends this object before the files are damaged, so nothing it holds can take part
      // in the reading below.
      TAddressBox book(base);
      TAddressNote first = Note("wang", "w1");
      TAddressNote second = Note("li", "l1");
      AddNote(book, first);
      AddNote(book, second);
    }
    c.damage(base);
    TAddressBox book(base);
    std::vector<TAddressHead> heads;
    // The listing needs the index alone: with the box file removed both entries still appear, and
    // the fault shows when a note is loaded.
    LoadEntryHeads(book, heads);
    EXPECT_EQ(heads.size(), c.heads);
    TAddressNote note;
    if (c.noteReadFails) {
      EXPECT_THROW(LoadNote(book, 1, note), EFileException);
    } else {
      EXPECT_NO_THROW(LoadNote(book, 1, note));
    }
  }
}

TEST_F(AddressBookTest, BooksListDefaultFirstThenFurtherBooksByFileName) {
  const std::string books = dir.File("Address");
  std::filesystem::create_directory(books);
  // NewBook returns the new book's base path. "work" and "Work2" share the start WORK and are told
  // apart by A1 and A2; the two Chinese names have no ASCII letter to offer and get AAAA in its
  // place.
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
  // The default book and the four new ones; the text file is passed over. Further books follow
  // their file names, AAAAA1, AAAAA2, WORKA1, WORKA2, not their titles, whose Chinese bytes would
  // sort last.
  ASSERT_EQ(places.size(), 5u);
  EXPECT_EQ(places[0].name, LoadText(text::kListEntryDefaultAddressBook));
  EXPECT_EQ(places[0].basePath, Base("address"));
  EXPECT_EQ(places[1].name, "\xC5\xF3\xD3\xD1");
  EXPECT_EQ(places[1].basePath, chinese1);
  EXPECT_EQ(places[2].name, "\xCD\xAC\xCA\xC2");
  EXPECT_EQ(places[3].name, "work");
  EXPECT_EQ(places[4].name, "Work2");

  TAddressBox renamed(work);
  // Renaming changes the title kept in the book and leaves its files where they are, so the path
  // and the place in the list stay the same.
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
  EXPECT_EQ(ListBooks(Base("address"), books).size(), 1u);             // a dangling link is no book
  EXPECT_EQ(ListBooks(Base("address"), dir.File("none")).size(), 1u);  // no directory yet
  dir.Write("Address/SHORT1.IND", "QRT");                              // shorter than its header
  // An index that exists but can't be read fails the whole listing, unlike the dangling link,
  // which is skipped.
  EXPECT_THROW(ListBooks(Base("address"), books), EFileException);
}

// A compress of a book killed at each of its steps, and one whose leftovers meet a file of
// another book under the committed index's name: the listing shows the book once, with
// its entries, and never a work file as a book of its own.
TEST_F(AddressBookTest, ACompressKilledAtAnyStepLeavesNoPhantomBookAndLosesNoEntry) {
  namespace fs = std::filesystem;
  const std::string books = dir.File("Address");
  fs::create_directory(books);
  const std::string work = NewBook(books, "work");
  {
    TAddressBox entries(work);
    for (const char* nick : {"li", "wang"}) {
      TAddressNote note = Note(nick, std::string(nick) + "@example.org");
      AddNote(entries, note);
    }
  }
  // The bytes of the intact book, put back before each case.
  const std::string index = dir.Read("Address/WORKA1.IND"), texts = dir.Read("Address/WORKA1.BOX");
  // Creating this book also leaves it in the directory, so each listing below has three places:
  // the default book, "other" and "work".
  const std::string foreign =
      dir.Read("Address/" + fs::path(NewBook(books, "other")).filename().string() + ".IND");
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, std::string>> files;  // besides WORKA1.IND / .BOX
  };
  // The rows follow the order of a compress: both work files are written, the index gets its
  // committed name, the box file is moved into place, and the index comes last. Since index and
  // texts equal the originals, the entries must be found whether the compress is completed or
  // dropped.
  const std::vector<Case> cases = {
      {"while the work files were written",
       {{".compress.IND", index.substr(0, 30)}, {".compress.BOX", "x"}}},
      {"after the commit", {{".compressed.IND", index}, {".compress.BOX", texts}}},
      {"after the box file was put in place", {{".compressed.IND", index}}},
      {"with another book's index under the committed name", {{".compressed.IND", foreign}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("Address/WORKA1.IND", index);
    dir.Write("Address/WORKA1.BOX", texts);
    for (const auto& [suffix, bytes] : c.files) dir.Write("Address/WORKA1"s + suffix, bytes);
    // The first listing may tidy up the leftovers; the second has to give the same answer from
    // what that left behind.
    for (int listing = 0; listing < 2; ++listing) {
      const std::vector<TBookPlace> places = ListBooks(Base("address"), books);
      ASSERT_EQ(places.size(), 3u);
      EXPECT_EQ(places[1].name, "other");
      EXPECT_EQ(places[2].name, "work");
      EXPECT_EQ(places[2].basePath, work);
    }
    TAddressBox entries(work);
    EXPECT_EQ(FindAddress(entries, "li"), "li@example.org");
    EXPECT_EQ(FindAddress(entries, "wang"), "wang@example.org");
    for (const char* suffix : {".compress.IND", ".compress.BOX", ".compressed.BOX"})
      EXPECT_FALSE(fs::exists(work + suffix)) << suffix;
    // Removed by hand so that it can't reach the next case; removing a file that isn't there is no
    // error here.
    fs::remove(work + ".compressed.IND");
  }
}

TEST_F(AddressBookTest, LookupTriesNamesThenBooksInOrderThenTheAtSign) {
  const std::string books = dir.File("Address");
  std::filesystem::create_directory(books);
  TAddressBox further(NewBook(books, "more"));
  // The same nickname has a different address in each book, so the answer tells which book was
  // asked first.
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
      {"Zhao", "zhao@x"},     // the name list first, exact
      {"zhao", ""},           // the name list does not ignore case, and no book knows it
      {"WANG", "default@x"},  // the first book that knows it
      {"li", "li@x"},         // a further book
      {"x@y.cn", "x@y.cn"},   // an address stands for itself
      {"nobody", ""},
  };
  for (const TLookupCase& c : cases) {
    SCOPED_TRACE(c.nickname);
    EXPECT_EQ(LookupAddress(c.nickname, names, open), c.address);
  }
}

}  // namespace
}  // namespace kestrel
