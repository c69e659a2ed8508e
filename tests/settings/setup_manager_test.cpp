/*
 * Checks the settings manager, the settings cached from it, and the list and signature files kept
 * in the mail directory. The tests write a settings file into a temporary directory, open a
 * manager on it, and compare the values read or the bytes written back. The manager answers from
 * what it loaded, so the file must be written before the manager is made, or the manager reopened.
 * The list and signature functions take the manager as an argument because it tells them the mail
 * directory and the signature type.
 */
#include "settings/setup_manager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/cached_settings.h"
#include "settings/exception.h"
#include "settings/root_files.h"
#include "text/charset.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/temp_dir.h"

namespace kestrel {
namespace {

class SetupManagerTest : public ::testing::Test {
 protected:
  // Writes the settings file and gives back its path, ready for a manager's constructor. A second
  // call in the same test replaces the first file.
  std::string Settings(const std::string& bytes) { return dir.Write("kestrel.INI", bytes); }
  test::TempDir dir;
};

TEST_F(SetupManagerTest, OnlyTheSystemSectionGivesEveryDefault) {
  TSetupManager setup(Settings("[System]\r\nmailroot=/m\r\nInitialized=1\r\n"));
  const TCachedSettings cached = TCachedSettings::Load(setup);
  EXPECT_FALSE(cached.wordwrap);
  EXPECT_FALSE(cached.autoCheck);
  EXPECT_EQ(cached.autoCheckMinutes, 0);
  EXPECT_FALSE(cached.playSoundWhenNewMsg);
  EXPECT_EQ(cached.soundOnNew, "");
  EXPECT_TRUE(cached.showMailTitle);
  EXPECT_TRUE(cached.largeButton);
  EXPECT_EQ(cached.timeOut, 60);
  EXPECT_TRUE(cached.compactAddress);
  EXPECT_FALSE(cached.labelRow);
  const uint32_t colours[] = {255, 32768, 16711680, 8388608, 65535, 128, 32896};
  // Labels are numbered from 1 in their names and keys but from 0 in the array, so label n is
  // found at n - 1.
  for (int n = 1; n <= kLabelCount; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(charset::FromSystem(cached.labels[n - 1].name, "UTF-8"), "标签" + std::to_string(n));
    EXPECT_EQ(cached.labels[n - 1].colour.value, colours[n - 1]);
  }
  EXPECT_EQ(setup.FontValue(TFontKind::kMessage), "Courier,10");
  EXPECT_EQ(setup.FontValue(TFontKind::kMailList), "Courier New,9");
  EXPECT_EQ(setup.FontValue(TFontKind::kPrint), "System,10");
  EXPECT_TRUE(setup.GetSendOptions(1));
  EXPECT_TRUE(setup.GetSendOptions(2));
  EXPECT_TRUE(setup.Subject8bit());
  // Read through the keys' own defaults: a default given here could not fail.
  EXPECT_TRUE(setup.Read(setting::kUseMIME));
  EXPECT_EQ(setup.Read(setting::kCharSet), "us-ascii");
  EXPECT_EQ(setup.Read(setting::kSigType), 0);
  EXPECT_EQ(setup.Read(setting::kListHead), "40,40,150,150,80");
  EXPECT_EQ(setup.MailRoot(), "/m");
  EXPECT_EQ(setup.SMTPHost(), "");
}

TEST_F(SetupManagerTest, UnknownSendOptionRaises) {
  TSetupManager setup(Settings(""));
  try {
    // Only 1 and 2 are options here. Any other result than an exception reaches ADD_FAILURE.
    setup.GetSendOptions(3);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), LoadText(text::kErrorInternal));
  }
}

TEST_F(SetupManagerTest, AppliesFontValues) {
  struct Row {
    const char* value;
    TFontSpec expected;
  };
  const Row rows[] = {
      {"Arial,12", {"Arial", 12}}, {"NoComma", {"Old", 9}},  // keeps the previous font
      {"Arial,big", {"Arial", 9}},                           // sets the face, keeps the size
      {"A,B,12", {"A", 9}},  // the size is all after the first comma
      {",14", {"", 14}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    TSetupManager setup(Settings(std::string("[Font]\r\nMessage=") + row.value + "\r\n"));
    // Starting from a font that no row names shows which half a value left alone. For "A,B,12" the
    // size text is "B,12", which is no number, so 9 stays.
    TFontSpec font{"Old", 9};
    setup.ApplyFont(font, TFontKind::kMessage);
    EXPECT_EQ(font, row.expected);
  }
}

TEST_F(SetupManagerTest, ReadsWindowPlacesItemByItem) {
  struct Row {
    const char* name;
    const char* value;
    TWindowPlace expected;  // applied over {9, 1, 2, 3, 4}
  };
  const Row rows[] = {
      {"empty changes nothing", "", {9, 1, 2, 3, 4}},
      {"normal, all five", "0,10,20,300,400", {0, 10, 20, 300, 400}},
      {"maximised keeps the place", "2,10,20,300,400", {2, 1, 2, 3, 4}},
      {"reading stops at the first bad item", "0,10,x,300,400", {0, 10, 2, 3, 4}},
      {"a bad state reads nothing", "max,10,20,300,400", {9, 1, 2, 3, 4}},
      {"a short value applies what it has", "0,-5", {0, -5, 2, 3, 4}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TWindowPlace place{9, 1, 2, 3, 4};
    // Reading collects the leading items that are valid, and applying lays them over the place
    // given. "0,10,x,300,400" thus changes the first two fields only, although 300 and 400 are
    // good numbers.
    ApplyWindowPlace(ReadWindowPlace(row.value), place);
    EXPECT_EQ(place, row.expected);
  }
  EXPECT_EQ(FormatWindowPlace({1, -5, 0, 7, 8}), "1,-5,0,7,8");
}

TEST_F(SetupManagerTest, ReadsColumnWidthsWithTheLastTakingTheRest) {
  struct Row {
    const char* name;
    const char* value;
    std::vector<int> expected;
  };
  // The last column takes whatever text is left. In the default value the 80 is the last text, so
  // it goes to the sixth column and the fifth falls back to 40. With seven numbers the sixth
  // column is left with "6,7", which is no number, and gets 40 too.
  const Row rows[] = {
      {"the default gives 40 to the date", "40,40,150,150,80", {40, 40, 150, 150, 40, 80}},
      {"six widths", "36,34,100,130,60,28", {36, 34, 100, 130, 60, 28}},
      {"two words that are not numbers", "abc,def", {40, 40, 40, 40, 40, 40}},
      {"the last token is all that is left", "1,2,3,4,5,6,7", {1, 2, 3, 4, 5, 40}},
      {"an empty token", "10,,30,40,50,60", {10, 40, 30, 40, 50, 60}},
      {"empty value", "", {40, 40, 40, 40, 40, 40}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ReadColumnWidths(row.value, 6, 40), row.expected);
  }
  EXPECT_EQ(FormatColumnWidths({1, 2}), "1,2");
  // Red is the lowest byte of the value, not the highest of the three as in web colours.
  EXPECT_EQ(TColour{0x00336699}.Red(), 0x99);
}

TEST_F(SetupManagerTest, UrlProgramsByKind) {
  TSetupManager setup(Settings(""));
  setup.SetUrlProgram(1, "ftpclient");
  // Kind 4 has no key: setting it is dropped without an error and reading it gives an empty text.
  // The file compared below therefore holds the FTP line alone.
  setup.SetUrlProgram(4, "ignored");
  EXPECT_EQ(setup.GetUrlProgram(1), "ftpclient");
  EXPECT_EQ(setup.GetUrlProgram(4), "");
  EXPECT_EQ(dir.Read("kestrel.INI"), "[URL]\r\nFTP=ftpclient\r\n");
}

TEST_F(SetupManagerTest, CachedValuesGoBackInOrderAndKeepOtherKeys) {
  TSetupManager wide(dir.Write("wide.INI", "[Receive]\r\nAutoCheckMinutes=70000\r\n"));
  // The value wraps and is not clamped: 70000 - 65536 = 4464.
  EXPECT_EQ(TCachedSettings::Load(wide).autoCheckMinutes, 70000 % 65536);  // held in 16 bits

  // LeaveInServer is not among the cached values, so it survives only if saving edits the file and
  // does not write it anew.
  TSetupManager setup(Settings("[Receive]\r\nLeaveInServer=1\r\n"));
  TCachedSettings cached = TCachedSettings::Load(setup);
  cached.timeOut = 30;
  cached.labels[6].name = "seven";
  cached.Save(setup);
  const std::string written = dir.Read("kestrel.INI");
  EXPECT_NE(written.find("LeaveInServer=1\r\n"), std::string::npos);
  const char* order[] = {
      "Wordwrap=",       "AutoCheck=",     "AutoCheckMinutes=", "PlaySoundWhenNewMsg=",
      "SoundOnNew=",     "ShowMailTitle=", "LargeButton=",      "[Network]\r\nTimeOut=30",
      "CompactAddress=", "LabelRow=",      "Label1=",           "Color1=255",
      "Label7=seven",    "Color7=32896"};
  // Each search starts where the key before was found, so a key written too early is not found and
  // the test stops there. The = in the names keeps AutoCheck= from matching AutoCheckMinutes=.
  size_t at = 0;
  for (const char* key : order) {
    SCOPED_TRACE(key);
    const size_t found = written.find(key, at);
    ASSERT_NE(found, std::string::npos);
    at = found;
  }
  // A new manager reads the file itself, so the name cannot come from the first one's memory.
  TSetupManager reread(dir.File("kestrel.INI"));
  EXPECT_EQ(TCachedSettings::Load(reread).labels[6].name, "seven");
}

TEST_F(SetupManagerTest, WordwrapAnnouncesOnlyChanges) {
  // A fresh object has word wrap off and the mail title shown. Of the four calls below only the
  // first and the last change anything, which gives two announcements.
  TCachedSettings cached;
  test::RecordingHub hub;
  cached.SetWordwrap(true, hub);
  cached.SetWordwrap(true, hub);
  cached.SetShowMailTitle(true, hub);  // already shown
  cached.SetShowMailTitle(false, hub);
  ASSERT_EQ(hub.calls.size(), 2u);
  EXPECT_EQ(hub.calls[0].setting, TSettingChange::kWordwrapOn);
  EXPECT_EQ(hub.calls[1].setting, TSettingChange::kMailTitleHidden);
}

TEST_F(SetupManagerTest, ReopenSeesWhatOthersWrote) {
  TSetupManager setup(Settings(""));
  TIniFile other(dir.File("kestrel.INI"));
  other.WriteString("Connection", "SMTPHost", "smtp.example.test");
  // The other writer's change is on disk already, but the manager still answers from its loaded
  // copy until it is reopened.
  EXPECT_EQ(setup.SMTPHost(), "");
  setup.Reopen();
  EXPECT_EQ(setup.SMTPHost(), "smtp.example.test");
}

// Adds a manager whose mail directory is the temporary directory itself, so the files the
// functions write can be checked through dir. The manager is made in SetUp because its settings
// must name that directory first.
class RootFilesTest : public SetupManagerTest {
 protected:
  void SetUp() override {
    setup =
        std::make_unique<TSetupManager>(Settings("[System]\r\nmailroot=" + dir.path() + "\r\n"));
  }
  std::unique_ptr<TSetupManager> setup;
};

TEST_F(RootFilesTest, ListsRoundTripAndAnEmptyListDeletesTheFile) {
  // A list file that does not exist reads as an empty list, which is why saving an empty list can
  // simply delete the file.
  EXPECT_TRUE(LoadRootList(*setup, "uidl").empty());
  SaveRootList(*setup, {"a1", "b2"}, "uidl");
  EXPECT_EQ(dir.Read("uidl"), "a1\r\nb2\r\n");
  AppendRootList(*setup, {"c3"}, "uidl");
  EXPECT_EQ(LoadRootList(*setup, "uidl"), (std::vector<std::string>{"a1", "b2", "c3"}));
  SaveRootList(*setup, {}, "uidl");
  EXPECT_FALSE(std::filesystem::exists(dir.File("uidl")));
  EXPECT_EQ(UidFileName(3), "3.uid");
}

TEST_F(RootFilesTest, ReadsHandWrittenLists) {
  dir.Write("1.uid", "lf\nonly\r\nlast");  // mixed line ends, no final one
  EXPECT_EQ(LoadRootList(*setup, "1.uid"), (std::vector<std::string>{"lf", "only", "last"}));
  // The file ends without a line end, so appending has to supply one first; otherwise the last two
  // entries would merge into "lastnext".
  AppendRootList(*setup, {"next"}, "1.uid");
  EXPECT_EQ(LoadRootList(*setup, "1.uid"),
            (std::vector<std::string>{"lf", "only", "last", "next"}));
}

// A list read a piece at a time gives the lines of the whole file: a line end split between
// two pieces, a line longer than a piece, and a last line without its end.
TEST_F(RootFilesTest, ListsReadLineByLineAcrossThePiecesOfTheFile) {
  // The split cases hit a boundary only while this equals the amount the reader takes at a time.
  // If that size changes, this one must follow, or the test passes without testing the split.
  constexpr size_t kPiece = 64 << 10;
  // The CR is byte 65535, the last of the first piece, and its LF opens the second. The next
  // content has a lone LF in that same place.
  const std::string crAtPieceEnd = std::string(kPiece - 1, 'a') + "\r\nnext\r\n";
  const std::string lfAtPieceStart = std::string(kPiece, 'b') + "\nnext";
  const std::string longerThanTwoPieces = "x\r\n" + std::string(3 * kPiece, 'c') + "\r\nlast\r";
  for (const std::string& content : {crAtPieceEnd, lfAtPieceStart, longerThanTwoPieces}) {
    dir.Write("4.uid", content);
    std::vector<std::string> lines;
    // The lines are copied into strings, since a view need not stay valid after the call that
    // passes it.
    ForEachRootLine(*setup, "4.uid", [&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(lines, LoadRootList(*setup, "4.uid"));
    // Two empty results would be equal as well, so this makes sure that lines were read at all.
    EXPECT_GE(lines.size(), 2u);
  }
  std::vector<std::string> none;
  ForEachRootLine(*setup, "missing.uid", [&](std::string_view line) { none.emplace_back(line); });
  EXPECT_TRUE(none.empty());
}

TEST_F(RootFilesTest, BinaryAndEnormousLists) {
  // The length is given because the text holds a NUL, at which a plain literal would be cut off.
  // The NUL stays inside its line, and bytes that are no valid text are kept too.
  dir.Write("2.uid", std::string("a\0b\r\n\xFF\xFE\n", 8));
  EXPECT_EQ(LoadRootList(*setup, "2.uid"),
            (std::vector<std::string>{std::string("a\0b", 3), "\xFF\xFE"}));
  // One byte over the limit raises; a shortened list would look complete to the caller.
  dir.Write("3.uid", std::string(kMaxRootFileBytes + 1, 'x'));
  EXPECT_THROW(LoadRootList(*setup, "3.uid"), EFileException);
}

TEST_F(RootFilesTest, SignatureBySigType) {
  test::ScriptedPrompt prompt;
  EXPECT_TRUE(LoadSignature(*setup, prompt).empty());  // type 0
  SaveSignature(*setup, {"-- ", "me"});
  setup->WriteNumber(section::kSignature, "SigType", 1);
  EXPECT_EQ(LoadSignature(*setup, prompt), (std::vector<std::string>{"-- ", "me"}));
  setup->WriteNumber(section::kSignature, "SigType", 2);
  setup->WriteText(section::kSignature, "ExternalFile", dir.File("missing.txt"));
  EXPECT_TRUE(LoadSignature(*setup, prompt).empty());  // a missing file loads nothing
  // A directory exists but cannot be read as a file, which gives EISDIR. Unlike a missing file
  // this is shown to the user in an error box, and the caller still gets an empty signature and no
  // exception.
  setup->WriteText(section::kSignature, "ExternalFile", dir.path());  // a directory: unreadable
  prompt.Expect();
  EXPECT_TRUE(LoadSignature(*setup, prompt).empty());
  // The first box recorded is this error, so the loads before it asked nothing.
  EXPECT_EQ(prompt.asked().at(0).kind, TMsgKind::kError);
  EXPECT_EQ(prompt.asked().at(0).text,
            EFileException(EFileException::kRead, dir.path(), EISDIR).Message());
}

TEST_F(SetupManagerTest, RootFilesNeedAMailDirectory) {
  TSetupManager setup(Settings(""));
  try {
    // Without a mailroot there is no place to look, which is an error, whereas a missing list
    // inside a known mail directory is just empty.
    LoadRootList(setup, "uidl");
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(charset::FromSystem(e.Message(), "UTF-8"), "找不到邮件目录");
  }
}

}  // namespace
}  // namespace kestrel
