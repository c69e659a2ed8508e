#include "settings/startup.h"
#include "kestrel_version.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "settings/exception.h"
#include "settings/file_io.h"
#include "settings/ini_file.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/temp_dir.h"

namespace kestrel {
namespace {

class StartupTest : public ::testing::Test {
 protected:
  TCommandLine CommandLine(std::vector<std::string> args) {
    return {std::move(args), dir.path(), dir.File("config")};
  }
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
  EXPECT_FALSE(MailtoArgument(CommandLine({"/data", "-x", "mailtox"})).has_value());
  EXPECT_EQ(MailtoArgument(CommandLine({"/data", "MailTo:a@b?subject=x", "mailto:c@d"})),
            "MailTo:a@b?subject=x");
}

TEST_F(StartupTest, AnUnwritableProgramDirectoryFallsBackToTheConfigDirectory) {
  TCommandLine commandLine = CommandLine({});
  commandLine.executableDir = dir.File("not-there");  // as good as unwritable
  const TSettingsLocation location = LocateSettings(commandLine);
  EXPECT_EQ(location.directory, dir.File("config/kestrel"));
  EXPECT_TRUE(std::filesystem::is_directory(location.directory));
}

TEST_F(StartupTest, FirstRunCreatesTheMailDirectoryAndWritesTheKeys) {
  ASSERT_TRUE(CheckMailRoot(Location(), prompt));
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("mail")));
  EXPECT_EQ(dir.Read(kSettingsFileName), "[System]\r\nmailroot=" + dir.File("mail") +
                                             "\r\ninbox=in\r\noutbox=out\r\ntrashbox="
                                             "trash\r\naddressbox=address\r\nInitialized=1\r\n");
  // The next start finds everything in place.
  EXPECT_TRUE(CheckMailRoot(Location(), prompt));
  EXPECT_TRUE(prompt.asked().empty());
}

TEST_F(StartupTest, MissingInitializedRepeatsTheFirstRunAndKeepsOtherKeys) {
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
  dir.Write(kSettingsFileName, "[System]\r\nInitialized=1\r\nmailroot=/no/such/mail\r\n");
  prompt.Expect();
  EXPECT_FALSE(CheckMailRoot(Location(), prompt));
  ASSERT_EQ(prompt.asked().size(), 1u);
  EXPECT_EQ(prompt.asked()[0].text,
            "Can not find mail directory: /no/such/mail\r\nPlease check the INI file.");
  EXPECT_EQ(prompt.asked()[0].kind, TMsgKind::kError);
}

TEST_F(StartupTest, FirstRunNeedsTheSettingsDirectory) {
  const TSettingsLocation location = LocateSettings(CommandLine({dir.File("absent")}));
  prompt.Expect();
  EXPECT_FALSE(CheckMailRoot(location, prompt));
  EXPECT_EQ(prompt.asked().at(0).text, "Can not find directory: " + dir.File("absent"));
}

TEST_F(StartupTest, UncreatableMailDirectoryRaises) {
  dir.Write("mail", "a file where the directory should be");
  EXPECT_THROW(InitializeMailRoot(Location(), prompt), EFileException);
}

TEST_F(StartupTest, AddressDirectoryIsMadeOnDemand) {
  EXPECT_EQ(AddressDirectory(Location()), dir.File("Address"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("Address")));
}

TEST(FileException, TextsByKind) {
  const char* texts[] = {"File Open Error", "File Create Error", "File Delete Error",
                         "File Read Error", "File Write Error"};
  for (int kind = 0; kind < 5; ++kind) {
    const EFileException e(static_cast<EFileException::Kind>(kind), "/m/in.IND");
    EXPECT_EQ(e.Message(), std::string(texts[kind]) + ": \r\n/m/in.IND");
  }
  EXPECT_STREQ(FileVersion(), KESTREL_FILE_VERSION);
}

TEST(FileException, ASystemFailureAddsTheSystemsReasonOnALineOfItsOwn) {
  try {
    AppendFileDurably("/dev/full", "mail");  // every write to it fails for want of space
    ADD_FAILURE() << "the write did not fail";
  } catch (const EFileException& e) {
    EXPECT_EQ(e.Message(), "File Write Error: \r\n/dev/full\r\nNo space left on device");
    EXPECT_EQ(e.SystemError(), ENOSPC);
  }
  EXPECT_EQ(EFileException(EFileException::kOpen, "/m/x", ENOENT).Message(),
            "File Open Error: \r\n/m/x\r\nNo such file or directory");
}

}  // namespace
}  // namespace kestrel
