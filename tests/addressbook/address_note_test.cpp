// What an address entry puts into its index record and its entry text.

#include "addressbook/address_note.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "store/idx_record.h"

namespace kestrel {
namespace {

using namespace std::string_literals;

// Each key line is the key, a colon and a space even when its value is empty, so a reader can
// count on the full set of keys. The empty line after them ends the keys. Nickname and address are
// set here but appear nowhere in the text, because they belong to the index record.
TEST(AddressNote, EntryWithoutDetailsHasSevenKeyLinesAndAnEmptyLine) {
  TAddressNote note;
  note.head.Nickname = "wang";
  note.head.Address = "w1";
  EXPECT_EQ(FormatNote(note),
            "HomeTel: \r\nOfficeTel: \r\nCompany: \r\nHomeAddress: \r\nPostCode: \r\nFax: \r\n"
            "HomePage: \r\n\r\n");
}

TEST(AddressNote, EveryDetailRoundTripsThroughTheEntryText) {
  TAddressNote note;
  note.HomeTel = "010-1";
  note.OfficeTel = "010-2";
  note.Fax = "010-3";
  note.Company = "\xB1\xB1\xBE\xA9 Co: Ltd";  // a colon inside a value
  note.HomeAddress = "Street 1";
  note.PostCode = "100000";
  note.HomePage = "http://example.cn/";
  // The empty line and the line with a colon are the hard cases: once the first empty line has
  // ended the keys, both must come back as plain notes.
  note.Notes = {"first", "", "Key: a note line with a colon", "last"};
  TAddressNote back;
  back.head.Nickname = "kept";
  ParseNote(FormatNote(note), back);
  EXPECT_EQ(back.head.Nickname, "kept");  // the head is not in the text
  // Copying the head leaves the details as the only possible difference, so one comparison of the
  // whole struct covers them.
  back.head = note.head;
  EXPECT_EQ(back, note);
}

struct TParseCase {
  const char* name;
  std::string text;
  std::string homeTel;
  std::string company;
  std::vector<std::string> notes;
};

// Values are cut while parsing: 30 digits for HomeTel come back as 24. The row without an empty
// line also shows that a last line with no line end is still read.
const TParseCase kParseCases[] = {
    {"keys in any order and letter case", "company: X\r\nHOMETEL: 1\r\n\r\nn\r\n", "1", "X", {"n"}},
    {"a missing key is empty", "HomeTel: 1\r\n\r\n", "1", "", {}},
    {"key lines after the empty line are notes",
     "HomeTel: 1\r\n\r\nCompany: X\r\n",
     "1",
     "",
     {"Company: X"}},
    {"no empty line: no notes", "HomeTel: 1\r\nCompany: X", "1", "X", {}},
    {"line feeds alone end lines too", "HomeTel: 1\n\nnote\n", "1", "", {"note"}},
    {"a value cut to its width",
     "HomeTel: " + std::string(30, '9') + "\r\n",
     std::string(24, '9'),
     "",
     {}},
    {"an empty text", "", "", "", {}},
};

TEST(AddressNote, ParseNoteReadsKeysBeforeTheFirstEmptyLineOnly) {
  for (const TParseCase& c : kParseCases) {
    SCOPED_TRACE(c.name);
    TAddressNote note;
    // Old notes have to be replaced, not added to, even when the text holds none.
    note.Notes = {"stale"};
    ParseNote(c.text, note);
    EXPECT_EQ(note.HomeTel, c.homeTel);
    EXPECT_EQ(note.Company, c.company);
    EXPECT_EQ(note.Notes, c.notes);
  }
}

// The record is 4 bytes of identity with the low byte first, 1 flag byte, then two fields of a
// length byte plus padded text: 1+32 for the nickname and 1+64 for the address. With 60 zero bytes
// at the end that makes 5+33+65+60 = 163.
TEST(AddressNote, HeadIsStoredAsCountedTextsAfterTheIdentityCopyAndFlag) {
  std::array<uint8_t, kIdxSummarySize> summary;
  summary.fill(0xEE);  // every byte is written
  StoreHead({7, 0, "wang", "w1@example.cn"}, summary.data());
  std::string expected = "\x07\x00\x00\x00"s + '\0' + "\x04wang" + std::string(28, '\0') +
                         "\x0Dw1@example.cn" + std::string(51, '\0') + std::string(60, '\0');
  ASSERT_EQ(expected.size(), kIdxSummarySize);
  EXPECT_EQ(std::string(summary.begin(), summary.end()), expected);
  // The identity comes from the argument: 7 is stored, yet loading with 9 gives 9.
  EXPECT_EQ(LoadHead(summary.data(), 9), (TAddressHead{9, 0, "wang", "w1@example.cn"}));
}

TEST(AddressNote, LongTextsAreCutToTheirWidths) {
  std::array<uint8_t, kIdxSummarySize> summary{};
  StoreHead({1, 0, std::string(40, 'n'), std::string(70, 'a')}, summary.data());
  const TAddressHead head = LoadHead(summary.data(), 1);
  EXPECT_EQ(head.Nickname, std::string(32, 'n'));
  EXPECT_EQ(head.Address, std::string(64, 'a'));
}

TEST(AddressNote, DamagedLengthBytesReadAsTheWholeField) {
  std::array<uint8_t, kIdxSummarySize> summary{};
  // Offset 5 follows the identity and flag; 38 is 5+1+32. A length above the field width is taken
  // as the width, so reading stays inside the field.
  summary[5] = 255;   // nickname length
  summary[38] = 200;  // address length
  const TAddressHead head = LoadHead(summary.data(), 1);
  EXPECT_EQ(head.Nickname.size(), 32u);
  EXPECT_EQ(head.Address.size(), 64u);
}

}  // namespace
}  // namespace kestrel
