// The rule file: its bytes as rule records and back, damaged files, and the life of the
// file under TMailAssistant.

#include "assistant/assist_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "settings/exception.h"
#include "assistant/mail_assistant.h"
#include "tests/assistant/rule_fixture.h"
#include "tests/support/temp_dir.h"

namespace kestrel {
namespace {

using namespace std::string_literals;

// Checks the byte format of the rule file and the moments at which TMailAssistant reads and writes
// it. Files are put together from small builders: a 19-byte signature, a 16-bit rule count, then
// per rule two 16-bit numbers, five length-prefixed texts and a closing 16-bit number. ParseRules
// and FormatRules are run over tables of such files: canonical ones come back unchanged, lenient
// ones in canonical form, damaged ones raise a read error. The later tests reach the same format
// through an assistant's constructor, ReplaceRules, SaveIfModified and destructor.
const std::string kHeader = "CONDOR_ASSIST 1.0\r\n"s;

// A 16-bit little-endian number.
std::string W(unsigned value) {
  // The low byte goes first: 300 is 0x012C and becomes 2C 01. Values above 65535 would lose their
  // upper bits.
  return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}
// A length-prefixed text.
std::string T(const std::string& text) { return W(static_cast<unsigned>(text.size())) + text; }

using test::Rule;

// The first number is the enabled flag; the texts are from, to, cc, subject and target. An empty
// text still takes its two length bytes, so this record is 4 + 6 + 2 + 2 + 2 + 6 + 2 = 24 bytes
// long.
const std::string kWorkRecord = W(1) + W(1) + T("boss") + T("") + T("") + T("") + T("Work") + W(1);
// A leading 0 marks the rule as disabled. Lengths count bytes, not characters: the subject text
// here is 11 bytes long.
const std::string kChineseRecord = W(0) + W(1) + T("") + T("") + T("") +
                                   T("\xD6\xF7\xCC\xE2 GBK \x81\x41") + T("\xCE\xC4\xBC\xFE") +
                                   W(1);
// 255 is the longest text the reader accepts; the damaged files below include one of 256.
const std::string kFullRecord = W(1) + W(1) + T(std::string(255, 'f')) + T("t") + T("c") + T("s") +
                                T(std::string(255, 'b')) + W(1);

struct TCanonicalFile {
  const char* name;
  std::string bytes;
  std::vector<TFilterRule> rules;
};

// Files as the program writes them: reading and writing again gives the same bytes.
const TCanonicalFile kCanonicalFiles[] = {
    {"no rules: the 21-byte file", kHeader + W(0), {}},
    {"one rule", kHeader + W(1) + kWorkRecord, {Rule("boss", "", "", "", "Work")}},
    {"two-byte texts and a disabled rule, in order",
     kHeader + W(2) + kWorkRecord + kChineseRecord,
     {Rule("boss", "", "", "", "Work"),
      Rule("", "", "", "\xD6\xF7\xCC\xE2 GBK \x81\x41", "\xCE\xC4\xBC\xFE", false)}},
    {"texts of the full 255 bytes",
     kHeader + W(1) + kFullRecord,
     {Rule(std::string(255, 'f'), "t", "c", "s", std::string(255, 'b'))}},
};

TEST(AssistFile, CanonicalFilesRoundTripByteForByte) {
  for (const TCanonicalFile& file : kCanonicalFiles) {
    SCOPED_TRACE(file.name);
    // The second argument is the file name that a read error would carry; the bytes come from the
    // first.
    const std::vector<TFilterRule> rules = ParseRules(file.bytes, "assist.dat");
    EXPECT_EQ(rules, file.rules);
    EXPECT_EQ(FormatRules(rules), file.bytes);
  }
}

// Here the bytes read and the bytes written differ, so the expected output has a field of its own.
struct TLenientFile {
  const char* name;
  std::string bytes;
  std::vector<TFilterRule> rules;
  std::string rewritten;
};

// Files the reader accepts although the program never writes them so; writing them again
// gives the canonical form.
const TLenientFile kLenientFiles[] = {
    {"the signature is not compared",
     "GARBAGE_SIGNATURE!!"s + W(1) + kWorkRecord,
     {Rule("boss", "", "", "", "Work")},
     kHeader + W(1) + kWorkRecord},
    {"bytes after the last rule are ignored",
     kHeader + W(1) + kWorkRecord + "trailing junk",
     {Rule("boss", "", "", "", "Work")},
     kHeader + W(1) + kWorkRecord},
    {"only the low byte of the 16-bit fields counts",
     kHeader + W(1) + W(0x0100) + W(0x0201) + T("boss") + T("") + T("") + T("") + T("Work") +
         W(0x0301),
     {Rule("boss", "", "", "", "Work", false)},
     kHeader + W(1) + W(0) + W(1) + T("boss") + T("") + T("") + T("") + T("Work") + W(1)},
    {"a text is cut at its first zero byte",
     kHeader + W(1) + W(1) + W(1) + T("bo\0ss"s) + T("") + T("") + T("") + T("Work") + W(1),
     {Rule("bo", "", "", "", "Work")},
     kHeader + W(1) + W(1) + W(1) + T("bo") + T("") + T("") + T("") + T("Work") + W(1)},
};

// One row traced: the flag W(0x0100) is stored as 00 01, its low byte is 0, so the rule reads as
// disabled and is written back as W(0). The garbage signature is 19 bytes long like the real one,
// so the count is still found in its place.
TEST(AssistFile, LenientFilesReadAndRewriteCanonically) {
  for (const TLenientFile& file : kLenientFiles) {
    SCOPED_TRACE(file.name);
    const std::vector<TFilterRule> rules = ParseRules(file.bytes, "assist.dat");
    EXPECT_EQ(rules, file.rules);
    EXPECT_EQ(FormatRules(rules), file.rewritten);
  }
}

// The writer has to cut, because the reader refuses a length above 255: an uncut text of 300 bytes
// would make the whole file unreadable.
TEST(AssistFile, WritingCutsTextsTo255Bytes) {
  const std::vector<TFilterRule> rules{Rule(std::string(300, 'x'), "", "", "", "Work")};
  const std::vector<TFilterRule> back = ParseRules(FormatRules(rules), "assist.dat");
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].FromCond, std::string(255, 'x'));
}

TEST(MailAssistant, HandedOverRulesAreCutAsTheFileKeepsThem) {
  test::TempDir dir;
  TMailAssistant assistant(dir.File("assist.dat"));
  // The cut happens when the rules are handed over, not just when they are saved, so the rules in
  // memory equal those a later start reads back. 256 is one byte over the limit.
  assistant.ReplaceRules({Rule("", "", "", std::string(300, 's'), std::string(256, 'b'))});
  EXPECT_EQ(assistant.Rules()[0].SubjectCond, std::string(255, 's'));
  EXPECT_EQ(assistant.Rules()[0].TargetBox, std::string(255, 'b'));
}

TEST(AssistFile, MoreRulesThanTheCountHoldsAreRefused) {
  // The count field has 16 bits; a longer list is refused as a whole, since a wrapped count would
  // lose rules on the next read.
  EXPECT_THROW(FormatRules(std::vector<TFilterRule>(kMaxRules + 1)), Exception);
}

struct THostileFile {
  const char* fault;
  std::string bytes;
};

// Damaged rule files: each is refused with the file's read error, never read past its end.
const THostileFile kHostileFiles[] = {
    {"empty file", ""},
    {"shorter than the signature", "CONDOR_ASS"},
    {"count cut in half", kHeader + "\x01"},
    {"count larger than the rules present", kHeader + W(2) + kWorkRecord},
    {"count of 65535 over one rule", kHeader + W(0xFFFF) + kWorkRecord},
    {"record cut inside a text", kHeader + W(1) + W(1) + W(1) + W(10) + "abc"},
    {"record cut before its flag",
     kHeader + W(1) + W(1) + W(1) + T("a") + T("") + T("") + T("") + T("W")},
    {"text length beyond 255", kHeader + W(1) + W(1) + W(1) + W(256) + std::string(256, 'x') +
                                   T("") + T("") + T("") + T("W") + W(1)},
    {"text length 65535", kHeader + W(1) + W(1) + W(1) + W(0xFFFF) + std::string(300, 'x')},
};

// The row with a text of 256 bytes has all its bytes present, so it is refused for the limit
// itself and not for missing data.
TEST(AssistFile, DamagedFilesRaiseTheReadError) {
  for (const THostileFile& file : kHostileFiles) {
    SCOPED_TRACE(file.fault);
    try {
      ParseRules(file.bytes, "/mail/assist.dat");
      // ADD_FAILURE records the failure and goes on, so the remaining rows still run.
      ADD_FAILURE() << "no error";
    } catch (const EFileException& e) {
      EXPECT_EQ(e.FileErrorKind(), EFileException::kRead);
      EXPECT_EQ(e.FileName(), "/mail/assist.dat");
    }
  }
}

TEST(MailAssistant, MissingFileIsCreatedAsHeaderAndZeroCount) {
  test::TempDir dir;
  TMailAssistant assistant(dir.File("assist.dat"));
  EXPECT_TRUE(assistant.Rules().empty());
  // The new file already matches the empty rule list, so there is nothing left to save.
  EXPECT_FALSE(assistant.Modified());
  EXPECT_EQ(dir.Read("assist.dat"), kHeader + W(0));
}

TEST(MailAssistant, ChangedRulesReachTheFileWhenTheAssistantGoes) {
  test::TempDir dir;
  const std::vector<TFilterRule> rules{Rule("boss", "", "", "", "Work"),
                                       Rule("", "", "x", "", "Y", false)};
  {
    // The inner block ends the assistant's life before the file is read again; its destructor does
    // the writing.
    TMailAssistant assistant(dir.File("assist.dat"));
    assistant.ReplaceRules(rules);
    EXPECT_TRUE(assistant.Modified());
    EXPECT_EQ(dir.Read("assist.dat"), kHeader + W(0));  // not before
  }
  EXPECT_EQ(TMailAssistant(dir.File("assist.dat")).Rules(), rules);
}

TEST(MailAssistant, SaveIfModifiedWritesOnceAndShowsFailures) {
  test::TempDir dir;
  TMailAssistant assistant(dir.File("assist.dat"));
  assistant.ReplaceRules({Rule("a", "", "", "", "B")});
  assistant.SaveIfModified();
  EXPECT_FALSE(assistant.Modified());
  EXPECT_EQ(dir.Read("assist.dat"),
            kHeader + W(1) + W(1) + W(1) + T("a") + T("") + T("") + T("") + T("B") + W(1));

  // The directory has to exist while the assistant is built, because the constructor creates the
  // missing file in it.
  std::filesystem::create_directory(dir.File("sub"));
  TMailAssistant lost(dir.File("sub/assist.dat"));
  std::filesystem::remove_all(dir.File("sub"));  // nowhere left to write to
  lost.ReplaceRules({Rule("a", "", "", "", "B")});
  EXPECT_THROW(lost.SaveIfModified(), EFileException);
  // A failed save keeps the flag, so the rules still count as unsaved and another attempt remains
  // possible.
  EXPECT_TRUE(lost.Modified());
}

TEST(MailAssistant, DamagedFileIsReportedAndLeftAsItIs) {
  test::TempDir dir;
  const std::string damaged = kHeader + W(3) + kWorkRecord;
  dir.Write("assist.dat", damaged);
  // The constructor throws, so no assistant comes to exist and no destructor runs that could write
  // over the damaged file.
  EXPECT_THROW(TMailAssistant assistant(dir.File("assist.dat")), EFileException);
  EXPECT_EQ(dir.Read("assist.dat"), damaged);
}

TEST(MailAssistant, FileLargerThanAnyRuleFileIsRefused) {
  test::TempDir dir;
  dir.Write("assist.dat", kHeader + W(1) + kWorkRecord);
  // The front of the file is a valid rule file, and bytes after the last rule are ignored
  // elsewhere, so the size alone causes the refusal.
  std::filesystem::resize_file(dir.File("assist.dat"), kMaxAssistFileBytes + 1);  // sparse
  EXPECT_THROW(TMailAssistant assistant(dir.File("assist.dat")), EFileException);
}

}  // namespace
}  // namespace kestrel
