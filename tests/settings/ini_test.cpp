/*
 * Checks the settings file at two levels: the document, which parses text, answers lookups and
 * writes itself back, and the file object, which ties a document to a path. The document tests
 * hold that an edit changes only the lines it concerns and leaves comments, blank lines and line
 * ends alone. The file tests hold that reads come from the copy loaded earlier, while a write
 * takes in what is on disk at that moment. A file that cannot be read gives defaults, but a write
 * to it raises.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "settings/exception.h"
#include "settings/ini_file.h"
#include "tests/support/temp_dir.h"

namespace kestrel {
namespace {

TEST(IniDocument, ReadsFilesWrittenByHand) {
  const TIniDocument doc = TIniDocument::Parse(
      "; a comment\r\n"
      "[System]\r\n"
      "mailroot=/home/u/mail\r\n"
      "  Initialized = 1  \r\n"
      "eq=a=b\r\n"
      "noequals line\r\n"
      "hex=0x1F\r\n"
      "HEXUPPER=0XfF\r\n"
      "neg=-12\r\n"
      "junk=12abc\r\n"
      "big=99999999999\r\n"
      "[system]\r\n"
      "mailroot=second section loses\r\n"
      "[Send]\n"
      "UseMIME=0\n"
      "UseMIME=1\n"
      "[ Spaced ]\n"
      "k=v");
  struct Row {
    const char* name;
    const char* section;
    const char* key;
    std::string expected;
  };
  const Row rows[] = {
      {"plain value", "System", "mailroot", "/home/u/mail"},
      {"names ignore case", "SYSTEM", "MAILROOT", "/home/u/mail"},
      {"blanks around names and values", "System", "initialized", "1"},
      {"value starts after the first =", "System", "eq", "a=b"},
      {"duplicate section: first wins", "system", "mailroot", "/home/u/mail"},
      {"duplicate key: first wins, LF line ends", "Send", "UseMIME", "0"},
      {"section name with blanks, last line without line end", "Spaced", "k", "v"},
      {"missing key gives the default", "System", "absent", "default"},
      {"missing section gives the default", "Nowhere", "k", "default"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(doc.ReadString(row.section, row.key, "default"), row.expected);
  }
  EXPECT_EQ(doc.ReadInteger("System", "hex", 0), 31);
  EXPECT_EQ(doc.ReadInteger("System", "HexUpper", 0), 255);
  EXPECT_EQ(doc.ReadInteger("System", "neg", 0), -12);
  EXPECT_EQ(doc.ReadInteger("System", "junk", 7), 7);
  // 99999999999 does not fit in 32 bits; it gives the default, as text that is no number does, and
  // not a cut-off value.
  EXPECT_EQ(doc.ReadInteger("System", "big", 7), 7);
  EXPECT_TRUE(doc.ReadBool("System", "Initialized", false));
  // The eight are mailroot, Initialized, eq, hex, HEXUPPER, neg, junk and big. The line without =
  // is no key, and the second [system] adds nothing.
  EXPECT_EQ(doc.SectionKeys("System").size(), 8u);
}

TEST(IniDocument, ParsesAnyBytes) {
  std::string garbage;
  // 7919 is odd, so the products modulo 256 run through all 256 byte values, 16 times over in 4096
  // steps. NUL, brackets and both line end characters are therefore among them.
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919) % 256);
  garbage += "\n[A]\nk=" + std::string(200000, 'x');  // a very long line
  const TIniDocument doc = TIniDocument::Parse(garbage);
  EXPECT_EQ(doc.ReadString("A", "k", "").size(), 200000u);
  EXPECT_EQ(doc.Serialize(), garbage);  // kept byte for byte
  EXPECT_EQ(doc.ReadString("[", "", "d"), "d");
}

TEST(IniDocument, EditingKeepsEverythingElse) {
  TIniDocument doc = TIniDocument::Parse(
      "; head comment\r\n[System]\r\nmailroot = /m\r\n\r\n; "
      "between\r\n[Send]\r\nCharSet=gb2312\r\n[Gone]\r\nx=1\r\n");
  doc.WriteString("system", "MAILROOT", "/n");  // keeps the key's own spelling
  doc.WriteString("System", "inbox", "in");     // after the section's last key
  doc.WriteInteger("New Section", "n", 5);      // appended at the end
  doc.EraseSection("gone");
  // CR and LF each become a blank, hence the two blanks on either side of [System] below. Written
  // as they are, they would start a new section inside the file.
  doc.WriteString("Send", "Evil", "a\r\n[System]\r\nmailroot=/x");  // stays one line
  EXPECT_EQ(doc.Serialize(),
            "; head comment\r\n[System]\r\nmailroot=/n\r\ninbox=in\r\n\r\n; between\r\n[Send]\r\n"
            "CharSet=gb2312\r\nEvil=a  [System]  mailroot=/x\r\n[New Section]\r\nn=5\r\n");
}

TEST(IniDocument, AppendsToAFileWithoutFinalLineEnd) {
  TIniDocument doc = TIniDocument::Parse("[A]\nk=1");
  // The last line lacks its end, so one has to be added first, or the new key would run on as
  // k=1j=2. The added lines end in LF like the rest of this document.
  doc.WriteString("A", "j", "2");
  doc.WriteString("B", "k", "3");
  EXPECT_EQ(doc.Serialize(), "[A]\nk=1\nj=2\n[B]\nk=3\n");
}

class IniFileTest : public ::testing::Test {
 protected:
  test::TempDir dir;
};

TEST_F(IniFileTest, MissingFileReadsDefaultsAndWriteCreatesIt) {
  TIniFile ini(dir.File("k.INI"));
  EXPECT_EQ(ini.ReadInteger("Network", "TimeOut", 60), 60);
  ini.WriteBool("System", "Initialized", true);
  EXPECT_EQ(dir.Read("k.INI"), "[System]\r\nInitialized=1\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(dir.File("k.INI").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // settings are the owner's only
}

TEST_F(IniFileTest, WriteKeepsWhatOthersWroteMeanwhile) {
  TIniFile first(dir.File("k.INI"));
  TIniFile second(dir.File("k.INI"));
  // Both objects loaded an empty document, so if the second wrote only its own copy, the key one
  // would be lost. A write has to start from the file as it is now.
  first.WriteString("A", "one", "1");
  second.WriteString("A", "two", "2");  // second loaded before first wrote
  EXPECT_EQ(dir.Read("k.INI"), "[A]\r\none=1\r\ntwo=2\r\n");
  EXPECT_EQ(first.ReadString("A", "two", "stale"), "stale");  // reads keep their copy
  first.Reload();
  EXPECT_EQ(first.ReadString("A", "two", ""), "2");
}

TEST_F(IniFileTest, ReplacesAtomicallyAndLeavesNoSibling) {
  dir.Write("k.INI", "[A]\r\nk=old\r\n");
  TIniFile ini(dir.File("k.INI"));
  ini.WriteString("A", "k", "new");
  EXPECT_EQ(dir.Read("k.INI"), "[A]\r\nk=new\r\n");
  // A single entry in the directory means that no temporary file is left beside the settings.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(IniFileTest, RefusedWriteRaisesNamingTheFile) {
  // A plain file where the path needs a directory makes the write fail with ENOTDIR. Unlike a
  // permission bit, this also stops a test run as root.
  dir.Write("notadir", "");
  TIniFile ini(dir.File("notadir/k.INI"));
  try {
    ini.WriteString("A", "k", "v");
    ADD_FAILURE() << "the write did not fail";
  } catch (const EFileException& e) {
    EXPECT_EQ(e.FileErrorKind(), EFileException::kWrite);
    EXPECT_EQ(e.Message(),
              EFileException(EFileException::kWrite, dir.File("notadir/k.INI"), ENOTDIR).Message());
  }
}

TEST_F(IniFileTest, NeverOverwritesAFileItCannotRead) {
  const std::string huge(TIniFile::kMaxBytes + 1, 'x');
  dir.Write("k.INI", huge);
  TIniFile ini(dir.File("k.INI"));
  EXPECT_EQ(ini.ReadString("A", "k", "default"), "default");
  // Defaults are harmless for reading, but a write based on them would replace the whole file with
  // one key. It must raise and leave the content as it was.
  EXPECT_THROW(ini.WriteString("A", "k", "v"), EFileException);
  EXPECT_EQ(dir.Read("k.INI").size(), huge.size());
}

}  // namespace
}  // namespace kestrel
