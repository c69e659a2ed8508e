// Importing Eudora nickname files and Netscape HTML address books into a book.

#include "addressbook/address_import.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "addressbook/address_entries.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "store/file_handle.h"
#include "tests/support/temp_dir.h"

namespace kestrel {
namespace {

using namespace std::string_literals;

// Checks the two import parsers on file contents held in memory, then whole imports into a book on
// disk. Tables pair a file's text with the entries expected from it or with its fault, and small
// loops run them through ParseEudora and ParseNetscape. The book tests cover what parsing can't
// show: how notes read back, what is left after a malformed file or a failed write, and which file
// errors are raised. The last test lets two processes write to one book while a third reads it.
struct TExpected {
  std::string nickname;
  std::string address;
  std::vector<std::string> notes;
};

// The contents are a std::string, not a C string, because one row has a zero byte inside. The
// entries are expected in file order.
struct TImportCase {
  const char* name;
  std::string file;
  std::vector<TExpected> entries;
};

void ExpectEntries(const std::vector<TAddressNote>& got, const std::vector<TExpected>& want) {
  // A fatal check, so the loop can't index past the end of the shorter list. It leaves this helper
  // alone, and the caller goes on with the next row.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].head.Nickname, want[i].nickname);
    EXPECT_EQ(got[i].head.Address, want[i].address);
    EXPECT_EQ(got[i].Notes, want[i].notes);
  }
}

// Byte 3 stands for a line break inside a note: "first\x03second" gives "first\r\n" and "second",
// while the file's own line end is dropped. A note belongs to the latest alias, so a note for wang
// after the alias li goes to neither. An empty line decides by its ending: a lone line feed stops
// the reading and keeps the entries so far, while CR LF makes the file malformed, as a later table
// shows.
const TImportCase kEudoraCases[] = {
    // Notes
    {"a note with byte 3 gives two note lines",
     "alias wang w1\r\nnote wang first\x03second\r\n",
     {{"wang", "w1", {"first\r\n", "second"}}}},
    {"a note ending in byte 3 adds no empty last line",
     "alias wang w1\r\nnote wang one\x03\r\n",
     {{"wang", "w1", {"one\r\n"}}}},
    {"two note lines add up",
     "alias wang w1\r\nnote wang a\r\nnote wang b\r\n",
     {{"wang", "w1", {"a", "b"}}}},
    {"a note for another nickname is ignored",
     "alias wang w1\r\nalias li l1\r\nnote wang x\r\n",
     {{"wang", "w1", {}}, {"li", "l1", {}}}},
    {"a note names the nickname exactly", "alias wang w1\r\nnote Wang x\r\n", {{"wang", "w1", {}}}},
    {"a note without text after the name is ignored",
     "alias wang w1\r\nnote wang\r\n",
     {{"wang", "w1", {}}}},
    {"a note without a space is ignored", "alias wang w1\r\nnote\r\n", {{"wang", "w1", {}}}},
    {"a note before any alias is ignored", "note  x\r\nalias a b\r\n", {{"a", "b", {}}}},
    // Addresses
    {"only the first address of a list", "alias team a1, b1\r\n", {{"team", "a1", {}}}},
    {"spaces inside the address are left out", "alias w  a @ b .cn\r\n", {{"w", "a@b.cn", {}}}},
    {"no address", "alias lonely\r\n", {{"lonely", "", {}}}},
    {"long nickname and address are cut",
     "alias " + std::string(40, 'n') + " " + std::string(70, 'a') + "\r\n",
     {{std::string(32, 'n'), std::string(64, 'a'), {}}}},
    {"Chinese nickname", "alias \xCD\xF5\xCE\xE5 w5\r\n", {{"\xCD\xF5\xCE\xE5", "w5", {}}}},
    // Line ends
    {"line feed alone ends lines", "alias a 1\nalias b 2\n", {{"a", "1", {}}, {"b", "2", {}}}},
    {"an empty line of a line feed alone ends the file",
     "alias a 1\n\nalias b 2\n",
     {{"a", "1", {}}}},
    {"a last line without a line feed is dropped", "alias a 1\r\nalias b 2", {{"a", "1", {}}}},
    {"a zero byte ends the line's text", "alias a 1\0junk\r\n"s, {{"a", "1", {}}}},
    {"an empty file", "", {}},
};

TEST(EudoraImport, EntriesAndNotes) {
  for (const TImportCase& c : kEudoraCases) {
    // Names the row in a failure, since the failing line itself lies in the shared helper.
    SCOPED_TRACE(c.name);
    ExpectEntries(ParseEudora(c.file), c.entries);
  }
}

// The nickname comes from the link's text, not from its NICKNAME attribute: the first row gives
// "Wang Wu", not "wang". A description goes to the entry just before it, once, and a carriage
// return inside it starts a new note line. A link with ALIASOF or without </A> stops the import
// quietly: in the ALIASOF row A is kept, and B, though well formed, is not reached.
const TImportCase kNetscapeCases[] = {
    {"an entry with its description",
     "<DL><p>\r\n<DT><A HREF=\"mailto:w1@x.cn\" NICKNAME=\"wang\">Wang Wu</A>\r\n<DD>friend\r\n",
     {{"Wang Wu", "w1@x.cn", {"friend"}}}},
    {"only the first description attaches",
     "<DT><A HREF=\"mailto:a@x\">A</A>\r\n<DD>one\r\n<DD>two\r\n",
     {{"A", "a@x", {"one"}}}},
    {"a description without a line end before the end of the line",
     "<DT><A HREF=\"mailto:a@x\">A</A>\n<DD>one\n",
     {{"A", "a@x", {"one"}}}},
    {"a description with carriage returns inside",
     "<DT><A HREF=\"mailto:a@x\">A</A>\r\n<DD>x\ry\r\n",
     {{"A", "a@x", {"x", "y"}}}},
    {"a description before any entry is ignored",
     "<DD>orphan\r\n<DT><A HREF=\"mailto:a@x\">A</A>\r\n",
     {{"A", "a@x", {}}}},
    {"an entry without a nickname takes no description",
     "<DT><A HREF=\"mailto:a@x\"></A>\r\n<DD>lost\r\n",
     {{"", "a@x", {}}}},
    {"entities stay as written",
     "<DT><A HREF=\"mailto:a@x\">Li &amp; Wang</A>\r\n",
     {{"Li &amp; Wang", "a@x", {}}}},
    {"ALIASOF ends the import, earlier entries stay",
     "<DT><A HREF=\"mailto:a@x\">A</A>\r\n<DT><A HREF=\"mailto:l@x\" ALIASOF=\"A\">L</A>\r\n"
     "<DT><A HREF=\"mailto:b@x\">B</A>\r\n",
     {{"A", "a@x", {}}}},
    {"a link without </A> ends the import",
     "<DT><A HREF=\"mailto:a@x\">A</A>\r\n<DT><A HREF=\"mailto:b@x\">B\r\n<DT><A "
     "HREF=\"mailto:c@x\">C</A>\r\n",
     {{"A", "a@x", {}}}},
    {"other lines are ignored", "<HTML>\r\n<TITLE>x</TITLE>\r\n\r\n<DT><H3>Folder</H3>\r\n", {}},
    {"long texts are cut",
     "<DT><A HREF=\"mailto:" + std::string(70, 'a') + "\">" + std::string(40, 'n') + "</A>\r\n",
     {{std::string(32, 'n'), std::string(64, 'a'), {}}}},
    {"a line feed alone ends the file",
     "<DT><A HREF=\"mailto:a@x\">A</A>\n\n<DT><A HREF=\"mailto:b@x\">B</A>\n",
     {{"A", "a@x", {}}}},
};

TEST(NetscapeImport, EntriesAndDescriptions) {
  for (const TImportCase& c : kNetscapeCases) {
    SCOPED_TRACE(c.name);
    ExpectEntries(ParseNetscape(c.file), c.entries);
  }
}

// A file the parser refuses by raising EAddressFormat, in contrast to the rows above that merely
// stop early and keep what was read.
struct TMalformedFile {
  const char* fault;
  std::string file;
};

// Files that are refused as a whole with text::kErrorInvalidAddressFormat.
const TMalformedFile kMalformedEudora[] = {
    {"a comment line", "alias a 1\r\n# comment\r\n"},
    {"an empty line written as CR LF", "alias a 1\r\n\r\nalias b 2\r\n"},
    {"alias without any space", "alias\r\n"},
    {"upper-case ALIAS", "ALIAS a 1\r\n"},
    {"binary bytes",
     "\x7F"
     "ELF\x02\x01\x01\0\0\0\n"s},
    {"more entries than a book takes",
     [] {
       std::string file;
       // The bound is inclusive, so the file has one entry more than the limit.
       for (size_t i = 0; i <= kMaxImportEntries; ++i) file += "alias a b\n";
       return file;
     }()},
    {"a note longer than an entry text",
     "alias a b\r\nnote a " + std::string(kMaxEntryTextBytes, 'x') + "\r\n"},
};

// An entry line needs both "mailto:" and the ">" that closes the tag. Leaving out </A> is milder
// and just ends the import, as the table above shows.
const TMalformedFile kMalformedNetscape[] = {
    {"an entry line without mailto", "<DT><A HREF=\"http://x.cn/\">X</A>\r\n"},
    {"mailto without the closing >", "<DT><A HREF=\"mailto:a@x\"\r\n"},
    {"a description longer than an entry text",
     "<DT><A HREF=\"mailto:a@x\">A</A>\r\n<DD>" + std::string(kMaxEntryTextBytes, 'x') + "\r\n"},
};

TEST(AddressImport, MalformedFilesRaiseInvalidAddressFormat) {
  for (const TMalformedFile& f : kMalformedEudora) {
    SCOPED_TRACE(f.fault);
    EXPECT_THROW(ParseEudora(f.file), EAddressFormat);
  }
  for (const TMalformedFile& f : kMalformedNetscape) {
    SCOPED_TRACE(f.fault);
    EXPECT_THROW(ParseNetscape(f.file), EAddressFormat);
  }
  // A default-constructed error already carries the text for the user, so callers need not look it
  // up.
  EXPECT_EQ(EAddressFormat().Message(), LoadText(text::kErrorInvalidAddressFormat));
}

class ImportIntoBookTest : public ::testing::Test {
 protected:
  // Lists the book anew on each call, so a test can compare before and after an import.
  std::vector<TAddressHead> Heads() {
    std::vector<TAddressHead> heads;
    LoadEntryHeads(book, heads);
    return heads;
  }
  test::TempDir dir;
  TAddressBox book{dir.File("address")};
};

TEST_F(ImportIntoBookTest, EudoraFileAddsEntriesWithNotesAndCounts) {
  const std::string file =
      dir.Write("nndbase.txt", "alias wang w1\r\nnote wang first\x03second\r\n");
  // The result is the number of entries added.
  EXPECT_EQ(ImportAddresses(book, kImportEudora, file), 1u);
  const std::vector<TAddressHead> heads = Heads();
  ASSERT_EQ(heads.size(), 1u);
  TAddressNote note;
  // The parser's lines "first\r\n" and "second" each get a line end when stored, which makes
  // "first\r\n\r\nsecond\r\n" and reads back as three lines.
  LoadNote(book, heads[0].Id, note);
  EXPECT_EQ(note.head.Nickname, "wang");
  EXPECT_EQ(note.head.Address, "w1");
  // The note line's own line break shows as an extra empty line.
  EXPECT_EQ(note.Notes, (std::vector<std::string>{"first", "", "second"}));
  // Existing entries are not searched: the same file twice gives every entry twice.
  EXPECT_EQ(ImportEudora(book, file), 1u);
  EXPECT_EQ(Heads().size(), 2u);
}

TEST_F(ImportIntoBookTest, NetscapeFileAddsEntries) {
  const std::string file = dir.Write("address.htm",
                                     "<DT><A HREF=\"mailto:a@x\">A</A>\r\n<DD>desc\r\n"
                                     "<DT><A HREF=\"mailto:b@x\">B</A>\r\n");
  // Two entries are counted; the description line belongs to the first and adds none.
  EXPECT_EQ(ImportAddresses(book, kImportNetscape, file), 2u);
  // The entry is stored as "B"; the lookup ignores ASCII case.
  EXPECT_EQ(FindAddress(book, "b"), "b@x");
}

TEST_F(ImportIntoBookTest, MalformedFileAddsNothing) {
  const std::string file = dir.Write("nndbase.txt", "alias a 1\r\nalias b 2\r\n# comment\r\n");
  // The fault stands in the last line, after two good entries, so this fails if entries read
  // before the fault are left in the book.
  EXPECT_THROW(ImportEudora(book, file), EAddressFormat);
  EXPECT_TRUE(Heads().empty());
}

TEST_F(ImportIntoBookTest, StoreFailureHalfWayTakesTheAddedEntriesBack) {
  const std::string file = dir.Write("nndbase.txt", "alias a 1\r\nalias b 2\r\nalias c 3\r\n");
  // How many box writes one entry takes, measured on a book of its own.
  size_t boxWrites = 0;
  // The hook sees each write and returns how many bytes may go through; returning count lets the
  // write pass unchanged. Here it just counts writes to box files.
  SetWriteFaultForTesting([&](const std::string& name, int64_t, size_t count) {
    if (name.ends_with(".BOX")) ++boxWrites;
    return count;
  });
  TAddressBox probe(dir.File("probe"));
  ImportEudora(probe, dir.Write("one.txt", "alias a 1\r\n"));
  // The disk fills up while the third entry is stored.
  size_t seen = 0;
  // The measured number is copied into the new hook. If one entry takes n box writes, the first
  // two entries use up 2n, and from write 2n + 1 on nothing goes through, which is inside the
  // third entry.
  SetWriteFaultForTesting(
      [&, perEntry = boxWrites](const std::string& name, int64_t, size_t count) {
        if (!name.ends_with(".BOX")) return count;
        return ++seen > 2 * perEntry ? size_t{0} : count;
      });
  EXPECT_THROW(ImportEudora(book, file), EFileException);
  // The hook must be cleared before the second import, which has to write again. It also refers to
  // the local counter, so it must not outlast this test.
  SetWriteFaultForTesting(nullptr);
  EXPECT_TRUE(Heads().empty());
  EXPECT_EQ(ImportEudora(book, file), 3u);  // the book still takes the whole file
}

TEST_F(ImportIntoBookTest, FileErrorsAndOtherKinds) {
  // Caught by hand because the error's kind and file name are checked too.
  try {
    ImportEudora(book, dir.File("missing.txt"));
    ADD_FAILURE() << "no error";
  } catch (const EFileException& e) {
    EXPECT_EQ(e.FileErrorKind(), EFileException::kOpen);
    EXPECT_EQ(e.FileName(), dir.File("missing.txt"));
  }
  const std::string huge = dir.Write("huge.htm", "x");
  // Extends the file to one byte above the limit without writing the contents out.
  std::filesystem::resize_file(huge, kMaxImportFileBytes + 1);
  EXPECT_THROW(ImportNetscape(book, huge), EFileException);
  EXPECT_THROW(ImportNetscape(book, dir.path()), EFileException);  // a directory
  // 2 is neither of the two kinds, so nothing is imported. The file doesn't exist, and the absence
  // of an error shows that it isn't opened either.
  EXPECT_EQ(ImportAddresses(book, 2, dir.File("missing.txt")), 0u);
  EXPECT_TRUE(Heads().empty());
}

// Another program adds entries one by one while this one imports: the import keeps the
// book locked from its first entry to its flush, the other waits between its entries, and
// every entry of both ends up whole, once, with its own text.
TEST_F(ImportIntoBookTest, ImportAndAnotherProgramsEntriesInterleaveNoRecord) {
  constexpr int kFiles = 3, kPerFile = 100, kAdded = kFiles * kPerFile;
  std::vector<std::string> files;
  for (int f = 0; f < kFiles; ++f) {
    std::string text;
    // The numbers run on from file to file, 0 to 99, 100 to 199 and 200 to 299, so no nickname
    // comes twice.
    for (int k = f * kPerFile; k < (f + 1) * kPerFile; ++k) {
      const std::string n = std::to_string(k);
      // The address and note repeat the number of the nickname: imp42 has i42@x and "note 42". A
      // record mixed from two entries therefore shows up as a mismatch.
      text += "alias imp" + n + " i" + n + "@x\r\nnote imp" + n + " note " + n + "\r\n";
    }
    files.push_back(dir.Write("nndbase" + std::to_string(f) + ".txt", text));
  }
  // Starts a process and returns its number to the parent, or -1 if the fork failed, which is
  // checked below. The child leaves through _exit, so it neither runs the remaining tests nor
  // destroys the fixture, whose directory the parent still needs. An exception becomes exit status
  // 3, because it can't cross into the parent.
  auto child = [](auto work) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    int status = 0;
    try {
      work();
    } catch (const std::exception&) {
      status = 3;
    }
    ::_exit(status);
  };
  const pid_t importer = child([&] {
    // Each child opens the book by its path, as a separate program would, instead of using the
    // object copied by the fork.
    TAddressBox other(book.BasePath());
    for (const std::string& file : files) ImportEudora(other, file);
  });
  const pid_t adder = child([&] {
    TAddressBox other(book.BasePath());
    for (int k = 0; k < kAdded; ++k) {
      const std::string n = std::to_string(k);
      TAddressNote note;
      note.head.Nickname = "add" + n;
      note.head.Address = "a" + n + "@x";
      note.Notes = {"note " + n};
      // Durable and plain adds alternate, so both ways of storing meet the import; the Sync at the
      // end covers the plain ones.
      AddNote(other, note, /*durable=*/k % 2 == 0);
    }
    other.Sync();
  });
  ASSERT_GT(importer, 0);
  ASSERT_GT(adder, 0);
  // Every entry present at any moment reads back whole, as a window listing the book would.
  auto check = [&](std::set<std::string>* seen) {
    const std::vector<TAddressHead> heads = Heads();
    for (const TAddressHead& head : heads) {
      TAddressNote note;
      // Nothing deletes entries during this test, so an identity taken from the list can still be
      // loaded here.
      LoadNote(book, head.Id, note);
      const bool imported = head.Nickname.starts_with("imp");
      // Both prefixes, "imp" and "add", are three characters long, so the rest is the number.
      const std::string n = head.Nickname.substr(3);
      EXPECT_EQ(note.head.Address, (imported ? "i" : "a") + n + "@x") << head.Nickname;
      EXPECT_EQ(note.Notes, std::vector<std::string>{"note " + n}) << head.Nickname;
      if (seen) {
        EXPECT_TRUE(seen->insert(head.Nickname).second) << "listed twice: " << head.Nickname;
      }
    }
    return heads.size();
  };
  // Reads while the children may still be writing; the number of entries isn't known yet, so just
  // the contents are checked.
  for (int round = 0; round < 10; ++round) check(nullptr);
  for (pid_t pid : {importer, adder}) {
    int status = -1;
    // Both children have to end before the final count, or entries could still be on their way.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::set<std::string> seen;
  // 300 imported and 300 added entries make 600, each nickname seen once.
  EXPECT_EQ(check(&seen), 2u * kAdded);
  std::set<int32_t> identities;
  // Goes through the raw index records, as two processes adding at once could both be given the
  // same next identity.
  for (const TIdxRecord& record : book.ReadIndex())
    EXPECT_TRUE(identities.insert(record.Identity()).second)
        << "identity issued twice: " << record.Identity();
}

}  // namespace
}  // namespace kestrel
