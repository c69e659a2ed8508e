/*
 * Checks how a start finds its settings directory and prepares the mail directory, and what text a
 * file exception shows. A command line goes through LocateSettings, which only works out paths;
 * the resulting TSettingsLocation goes to CheckMailRoot, which creates directories and keys or
 * tells the prompt why the start must stop. The fixture gives its tests a temporary directory and
 * a scripted prompt, so a message box is announced with Expect() before the call and read from
 * asked() afterwards. The last two tests need no fixture and compare exception messages by kind
 * and by errno value.
 */
#include "settings/startup.h"
#include "kestrel_version.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/exception.h"
#include "settings/file_io.h"
#include "settings/ini_file.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/temp_dir.h"
#include "text/charset.h"

namespace kestrel {
namespace {

class StartupTest : public ::testing::Test {
 protected:
  // As the program runs from its build tree, whose settings are beside it.
  TCommandLine CommandLine(std::vector<std::string> args) {
    // The three paths are the program's, the settings' and the data directory, in that order. With
    // the final true the settings lie beside the program, so the config and data paths matter only
    // to a test that clears the flag.
    return {std::move(args), dir.path(), dir.File("config"), dir.File("data"), true};
  }
  // Located afresh on each call, so a second start in the same test works from the files the first
  // one left.
  TSettingsLocation Location() { return LocateSettings(CommandLine({})); }
  TIniFile Settings() { return TIniFile(dir.File(kSettingsFileName)); }

  test::TempDir dir;
  test::ScriptedPrompt prompt;
};

TEST_F(StartupTest, FindsTheSettingsDirectory) {
  struct Row {
    const char* name;
    std::vector<std::string> args;
    std::string expected;
  };
  // Arguments with a dash are skipped and a trailing slash is dropped, so "/data/mail/" yields
  // "/data/mail". The test creates none of the absolute directories, because locating a directory
  // must not depend on its existence.
  const Row rows[] = {
      {"no argument: the executable's directory", {}, dir.path()},
      {"switches only", {"-min", "-x"}, dir.path()},
      {"a switch before the directory", {"-min", "/data/mail/"}, "/data/mail"},
      {"only the first directory counts", {"/one", "/two"}, "/one"},
      {"a relative directory is made absolute",
       {"rel"},
       std::filesystem::current_path().string() + "/rel"},
      // What the desktop hands a mail handler is an address, not a directory.
      {"a mail address only", {"mailto:someone@example.org"}, dir.path()},
      {"a mail address before the directory", {"MAILTO:a@b", "/data/mail"}, "/data/mail"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TSettingsLocation location = LocateSettings(CommandLine(row.args));
    EXPECT_EQ(location.directory, row.expected);
    EXPECT_EQ(location.filePath, row.expected + "/kestrel.INI");
  }
}

TEST_F(StartupTest, KeepsTheFirstMailAddressArgument) {
  // "mailtox" has no colon after the scheme, so it does not count as an address.
  EXPECT_FALSE(MailtoArgument(CommandLine({"/data", "-x", "mailtox"})).has_value());
  // The scheme matches in either case, but the argument comes back exactly as typed, query part
  // included.
  EXPECT_EQ(MailtoArgument(CommandLine({"/data", "MailTo:a@b?subject=x", "mailto:c@d"})),
            "MailTo:a@b?subject=x");
}

TEST_F(StartupTest, AnInstalledProgramKeepsItsFilesInTheUsersDirectoriesUnlessItIsPortable) {
  TCommandLine installed = CommandLine({});
  installed.executableDir = dir.File("bin");
  installed.fromBuildTree = false;
  std::filesystem::create_directory(installed.executableDir);

  // A writable bin directory is no reason to put settings and mail into it.
  TSettingsLocation location = LocateSettings(installed);
  EXPECT_EQ(location.directory, dir.File("config/kestrel"));
  EXPECT_EQ(location.filePath, dir.File("config/kestrel/kestrel.INI"));
  EXPECT_EQ(location.DataDirectory(), dir.File("data/kestrel"));
  EXPECT_FALSE(std::filesystem::exists(location.directory)) << "made before the first start";
  // Directories are made in this step, so the check above that nothing exists yet has to come
  // before it.
  ASSERT_TRUE(CheckMailRoot(location, prompt));
  EXPECT_EQ(TIniFile(location.filePath).ReadString("System", "mailroot", ""),
            dir.File("data/kestrel/mail"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("data/kestrel/mail")));
  EXPECT_EQ(AddressDirectory(location), dir.File("data/kestrel/Address"));
  // owner_all is mode 0700: group and others get no access to the settings.
  EXPECT_EQ(std::filesystem::status(location.directory).permissions(),
            std::filesystem::perms::owner_all);

  // A settings file beside the program makes it a portable copy.
  dir.Write("bin/kestrel.INI", "");
  // The same command line must be located again, since the earlier result was worked out before
  // the file existed. An empty settings file is enough to switch both directories to bin.
  location = LocateSettings(installed);
  EXPECT_EQ(location.directory, dir.File("bin"));
  EXPECT_EQ(location.DataDirectory(), dir.File("bin"));
}

TEST_F(StartupTest, FirstRunCreatesTheMailDirectoryAndWritesTheKeys) {
  ASSERT_TRUE(CheckMailRoot(Location(), prompt));
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("mail")));
  // The whole file is compared byte for byte, which pins the order of the keys, the CRLF line ends
  // and Initialized as the last key.
  EXPECT_EQ(dir.Read(kSettingsFileName), "[System]\r\nmailroot=" + dir.File("mail") +
                                             "\r\ninbox=in\r\noutbox=out\r\ntrashbox="
                                             "trash\r\naddressbox=address\r\nInitialized=1\r\n");
  // The next start finds everything in place.
  EXPECT_TRUE(CheckMailRoot(Location(), prompt));
  EXPECT_TRUE(prompt.asked().empty());
}

TEST_F(StartupTest, MissingInitializedRepeatsTheFirstRunAndKeepsOtherKeys) {
  // Without Initialized the mailroot and inbox given here count as unfinished setup and are
  // replaced by the defaults, while the Connection section must survive.
  dir.Write(kSettingsFileName,
            "[System]\r\nmailroot=/elsewhere\r\ninbox=mine\r\n[Connection]\r\nname=Me\r\n");
  ASSERT_TRUE(CheckMailRoot(Location(), prompt));
  const TIniFile ini = Settings();
  EXPECT_EQ(ini.ReadString("System", "mailroot", ""), dir.File("mail"));
  EXPECT_EQ(ini.ReadString("System", "inbox", ""), "in");
  EXPECT_EQ(ini.ReadString("Connection", "name", ""), "Me");
  EXPECT_TRUE(ini.ReadBool("System", "Initialized", false));
}

TEST_F(StartupTest, MissingMailDirectoryStopsTheStart) {
  // With Initialized set, a missing mail directory is an error and is not created again as on a
  // first run.
  dir.Write(kSettingsFileName, "[System]\r\nInitialized=1\r\nmailroot=/no/such/mail\r\n");
  prompt.Expect();
  EXPECT_FALSE(CheckMailRoot(Location(), prompt));
  ASSERT_EQ(prompt.asked().size(), 1u);
  // The prompt receives its text in the system charset, so it is converted to UTF-8 before it is
  // compared with this literal.
  EXPECT_EQ(charset::FromSystem(prompt.asked()[0].text, "UTF-8"),
            "找不到邮件目录：/no/such/mail\r\n请检查设置文件。");
  EXPECT_EQ(prompt.asked()[0].kind, TMsgKind::kError);
}

TEST_F(StartupTest, FirstRunMakesAMissingSettingsDirectoryForItsOwnerOnly) {
  const TSettingsLocation location = LocateSettings(CommandLine({dir.File("new/settings")}));
  ASSERT_TRUE(CheckMailRoot(location, prompt));
  EXPECT_TRUE(prompt.asked().empty());
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.File("new/settings/kestrel.INI")));
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("new/settings/mail")));
  // Both levels missing above the mail directory are checked too, as a parent made with default
  // permissions would be open to others.
  for (const char* made : {"new", "new/settings", "new/settings/mail"}) {
    EXPECT_EQ(std::filesystem::status(dir.File(made)).permissions(),
              std::filesystem::perms::owner_all)
        << made;
  }
}

TEST_F(StartupTest, ASettingsDirectoryThatCannotBeMadeIsRefusedWithTheSystemsReason) {
  // A regular file in the middle of the path makes creating the directory below it fail with
  // ENOTDIR, the reason expected in the message.
  dir.Write("file", "a file where a directory should be");
  const TSettingsLocation location = LocateSettings(CommandLine({dir.File("file/settings")}));
  prompt.Expect();
  EXPECT_FALSE(CheckMailRoot(location, prompt));
  ASSERT_EQ(prompt.asked().size(), 1u);
  EXPECT_EQ(prompt.asked()[0].text,
            LoadFormat(text::kErrorCannotMakeDirectory, {std::string_view(location.directory)}) +
                "\r\n" + SystemReasonText(ENOTDIR));
  EXPECT_EQ(prompt.asked()[0].kind, TMsgKind::kError);
}

TEST_F(StartupTest, UncreatableMailDirectoryRaises) {
  dir.Write("mail", "a file where the directory should be");
  // Called directly, the first-run step throws, and no message box is expected here.
  EXPECT_THROW(InitializeMailRoot(Location(), prompt), EFileException);
}

TEST_F(StartupTest, AddressDirectoryIsMadeOnDemand) {
  // Asking for the path is what creates the directory, so this call must precede the check below.
  EXPECT_EQ(AddressDirectory(Location()), dir.File("Address"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("Address")));
}

TEST(FileException, TextsByKind) {
  // The order must follow the values of EFileException::Kind, because the loop casts 0 to 4 to
  // that type and uses the same number as index.
  const char* texts[] = {"文件打开错误", "文件建立错误", "文件删除错误", "文件读取错误",
                         "文件写入错误"};
  for (int kind = 0; kind < 5; ++kind) {
    const EFileException e(static_cast<EFileException::Kind>(kind), "/m/in.IND");
    EXPECT_EQ(charset::FromSystem(e.Message(), "UTF-8"),
              std::string(texts[kind]) + ": \r\n/m/in.IND");
  }
  EXPECT_STREQ(FileVersion(), KESTREL_FILE_VERSION);
}

TEST(FileException, ASystemFailureAddsTheSystemsReasonOnALineOfItsOwn) {
  try {
    AppendFileDurably("/dev/full", "mail");  // every write to it fails for want of space
    // Reached only when nothing was thrown; without it the test would pass silently in that case.
    ADD_FAILURE() << "the write did not fail";
  } catch (const EFileException& e) {
    EXPECT_EQ(charset::FromSystem(e.Message(), "UTF-8"),
              "文件写入错误: \r\n/dev/full\r\n磁盘空间不足");
    EXPECT_EQ(e.SystemError(), ENOSPC);
  }
  EXPECT_EQ(
      charset::FromSystem(EFileException(EFileException::kOpen, "/m/x", ENOENT).Message(), "UTF-8"),
      "文件打开错误: \r\n/m/x\r\n文件或目录不存在");
  // A rare reason by its number, still in the interface's words.
  EXPECT_EQ(EFileException(EFileException::kRead, "/m/x", ENOLINK).Message(),
            std::string(EFileException::KindText(EFileException::kRead)) + ": \r\n/m/x\r\n" +
                LoadFormat(text::kSystemReasonOther, {int64_t{ENOLINK}}));
}

}  // namespace
}  // namespace kestrel
