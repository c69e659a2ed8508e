// The command-line front end as a user meets it: what a wrong command line leaves behind,
// how mail text reaches the terminal, and the exit codes of reported errors.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "settings/file_io.h"
#include "settings/setup_manager.h"
#include "settings/startup.h"
#include "store/idx_file.h"
#include "tests/support/front_end.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/temp_dir.h"

namespace kestrel::test {
namespace {

class FrontEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    location = {dir.path(), dir.File(kSettingsFileName)};
    ASSERT_TRUE(InitializeMailRoot(location, prompt));
  }

  std::string BoxPath(const std::string& base) const {
    return JoinPath(TSetupManager(location.filePath).MailRoot(), base);
  }

  // Stores `text` in the inbox with the summary given; returns its number.
  int32_t Store(const std::string& text, const std::string& address = "a@example.org",
                const std::string& subject = "Subject") {
    TMailBox box(BoxPath("in"));
    TMailHead head;
    head.number = kNoMessage;
    head.address = address;
    head.subject = subject;
    TMemoryStream stream(text);
    box.AppendMessage(head, stream);
    return head.number;
  }

  FrontEndOutcome Run(const std::string& arguments, const std::string& locale = "C.UTF-8") {
    return RunFrontEnd("-d " + dir.path() + " " + arguments, {}, locale);
  }

  TempDir dir;
  TSettingsLocation location;
  ScriptedPrompt prompt;
};

TEST(FrontEndUsageTest, AWrongCommandLineTouchesNoFile) {
  const char* const rows[] = {"frobnicate", "list",          "show inbox", "list inbox extra",
                              "search inbox", "--bogus list inbox"};
  for (const char* arguments : rows) {
    SCOPED_TRACE(arguments);
    TempDir empty;
    const FrontEndOutcome outcome = RunFrontEnd("-d " + empty.path() + " " + arguments);
    EXPECT_EQ(outcome.exitCode, 64);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err.rfind("usage: kestrel", 0), 0u) << outcome.err;
    EXPECT_TRUE(std::filesystem::is_empty(empty.path()));
  }
}

TEST_F(FrontEndTest, ACommandThatChangesNoSettingLeavesTheFileAlone) {
  struct stat before {};
  ASSERT_EQ(::stat(location.filePath.c_str(), &before), 0);
  const std::string bytes = dir.Read(kSettingsFileName);
  EXPECT_EQ(Run("list inbox").exitCode, 0);
  struct stat after {};
  ASSERT_EQ(::stat(location.filePath.c_str(), &after), 0);
  // A rewrite replaces the file, so a new inode would show it even with the same bytes.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(dir.Read(kSettingsFileName), bytes);
}

TEST_F(FrontEndTest, MailTextIsConvertedForTheTerminalWithItsControlsShown) {
  // The system set: "张三" as sender; an escape sequence, a byte that is no GB18030
  // character, a bell and "主题" in the subject.
  const int32_t number = Store("x\r\n", "\xD5\xC5\xC8\xFD", "\x1b[2Jbad\xFF" "byte\x07 \xD6\xF7\xCC\xE2");
  struct Row {
    const char* locale;
    std::string expected;
  };
  const Row rows[] = {
      {"C.UTF-8", "\t张三\t^[[2Jbad\uFFFDbyte^G 主题\n"},
      {"C", "\t??\t^[[2Jbad?byte^G ??\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.locale);
    const FrontEndOutcome outcome = Run("list inbox", row.locale);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    const std::string head = std::to_string(number) + "\t-\t--";
    EXPECT_EQ(outcome.out, head + row.expected);
  }
}

TEST_F(FrontEndTest, SearchListsTheMatchingMessagesAsListDoes) {
  const int32_t inBody = Store("Content-Type: text/plain\r\nContent-Transfer-Encoding: base64\r\n"
                               "Mime-Version: 1.0\r\n\r\nbmVlZGxl\r\n", "b@example.org", "first");
  Store("Subject: other\r\n\r\nnothing here\r\n", "c@example.org", "second");
  const int32_t inSubject = Store("Subject: a Needle\r\n\r\nbody\r\n", "d@example.org", "third");
  const FrontEndOutcome list = Run("list inbox");
  const FrontEndOutcome search = Run("search inbox NEEDLE");
  EXPECT_EQ(search.exitCode, 0) << search.err;
  std::string expected;
  for (size_t at = 0; at < list.out.size();) {
    const size_t end = list.out.find('\n', at) + 1;
    const std::string row = list.out.substr(at, end - at);
    if (row.starts_with(std::to_string(inBody) + "\t") || row.starts_with(std::to_string(inSubject) + "\t")) {
      expected += row;
    }
    at = end;
  }
  EXPECT_EQ(search.out, expected);
  EXPECT_NE(expected.find("first"), std::string::npos);
  EXPECT_NE(expected.find("third"), std::string::npos);
}

TEST_F(FrontEndTest, ShowPrintsLongLinesWholeAndBodyControlsShown) {
  const std::string longLine(100000, 'x');
  const int32_t number =
      Store("From: a@example.org\r\nSubject: s\r\n\r\n" + longLine + "\x1b]0;title\x07\r\nend\r\n");
  const FrontEndOutcome outcome = Run("show inbox " + std::to_string(number));
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_NE(outcome.out.find("\n" + longLine + "^[]0;title^G\nend\n"), std::string::npos);
}

TEST_F(FrontEndTest, EveryReportedErrorEndsWithExitCodeOne) {
  const int32_t refused = Store("Content-Type: multipart/mixed\r\n\r\nno boundary\r\n");
  struct Row {
    std::string arguments;
    int exitCode;
  };
  const Row rows[] = {
      {"show inbox " + std::to_string(refused), 1},  // the decoder refused the message
      {"show inbox 999", 1},                        // no such message
      {"list nowhere", 1},                          // no such mailbox
      {"show inbox 12x", 64},                       // not a number
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arguments);
    const FrontEndOutcome outcome = Run(row.arguments);
    EXPECT_EQ(outcome.exitCode, row.exitCode);
    EXPECT_NE(outcome.err, "");
  }
}

}  // namespace
}  // namespace kestrel::test
