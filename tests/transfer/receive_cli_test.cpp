// The command-line front end on a real server: receive, list and show, its exit codes,
// and no password on its output.

#include "tests/support/front_end.h"
#include "tests/transfer/receive_fixture.h"

namespace kestrel::test {
namespace {

// Drives the command-line front end through RunCombined and checks the exit code and printed text
// of each run. ReceiveFixture prepares a settings directory that points at the Dovecot mailbox. A
// test then changes the mailbox or the settings before it starts the front end with -d. Inside the
// tests, `server` is the fixture's sandbox pointer, which hides this constant; the constant exists
// so that the environment is registered before the tests run.
const ::testing::Environment* const server = ::testing::AddGlobalTestEnvironment(new ReceiveServer);

struct Outcome {
  int exitCode = -1;
  std::string output;  // standard output and standard error
};

Outcome RunCombined(const std::string& arguments) {
  // The two streams are joined one after the other, so a search finds text from either, but the
  // order between them is lost.
  const FrontEndOutcome run = test::RunFrontEnd(arguments);
  return {run.exitCode, run.out + run.err};
}

using ReceiveCliTest = ReceiveFixture;

TEST_F(ReceiveCliTest, ReceivesListsAndShowsWithMeaningfulExitCodes) {
  server->ResetMailbox({TestMessage("First"), TestMessage("Second")});
  const std::string settings = "-d " + dir.path();
  Outcome received = RunCombined(settings + " receive");
  EXPECT_EQ(received.exitCode, 0) << received.output;
  EXPECT_NE(received.output.find("收到 2 封新邮件"), std::string::npos) << received.output;
  EXPECT_EQ(received.output.find(server->password), std::string::npos);

  Outcome listed = RunCombined(settings + " list inbox");
  EXPECT_EQ(listed.exitCode, 0);
  // The tabs and the line end pin the layout: the sender comes right before the subject, and the
  // subject closes the line.
  EXPECT_NE(listed.output.find("\t张三\tSecond\n"), std::string::npos) << listed.output;

  // The number is read from the mailbox file itself, so the test does not depend on how messages
  // are numbered.
  const std::string first = std::to_string(Heads().front().number);
  Outcome shown = RunCombined(settings + " show inbox " + first);
  EXPECT_EQ(shown.exitCode, 0);
  EXPECT_NE(shown.output.find("Line 2 of First"), std::string::npos) << shown.output;

  // The first run took both messages, so this one finds nothing new, which still counts as
  // success.
  Outcome again = RunCombined(settings + " receive");
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_NE(again.output.find("对不起，没有新邮件"), std::string::npos) << again.output;

  // An unknown mailbox or message number gives 1, while a command the program does not know gives
  // 64.
  EXPECT_EQ(RunCombined(settings + " list nowhere").exitCode, 1);
  EXPECT_EQ(RunCombined(settings + " show inbox 999").exitCode, 1);
  EXPECT_EQ(RunCombined(settings + " frobnicate").exitCode, 64);
  EXPECT_EQ(RunCombined("--version").exitCode, 0);
}

TEST_F(ReceiveCliTest, AMissingMailDirectoryEndsWithExitCodeTwo) {
  test::TempDir other;
  other.Write("kestrel.INI",
              "[System]\r\nInitialized=1\r\nmailroot=" + other.File("gone") + "\r\n");
  const Outcome outcome = RunCombined("-d " + other.path() + " list inbox");
  EXPECT_EQ(outcome.exitCode, 2);
  // The terminal gets the text's CR LF as its own line end.
  EXPECT_NE(outcome.output.find("找不到邮件目录：" + other.File("gone") + "\n请检查设置文件。"),
            std::string::npos)
      << outcome.output;
}

TEST_F(ReceiveCliTest, AFailedConnectionEndsWithExitCodeOne) {
  {
    TSetupManager setup(location.filePath);
    // This replaces the working endpoint from SetUp with port 1, so the connection itself fails.
    WritePOP3Endpoint(setup, section::kConnection, {TConnectionSecurity::kNone, 1, {}});
  }
  Outcome outcome = RunCombined("-d " + dir.path() + " receive");
  EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
}

TEST_F(ReceiveCliTest, WithoutAPasswordAndNoTerminalTheLoginFailsWithAnError) {
  {
    TSetupManager setup(location.filePath);
    // SetUp stored the right password, so it has to be blanked to reach the password request.
    setup.Write(setting::kPOP3Password, "");
  }
  server->ResetMailbox({TestMessage("Kept")});
  Outcome outcome = RunCombined("-d " + dir.path() + " receive");
  EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
  EXPECT_NE(outcome.output.find("也没有终端可以询问口令"), std::string::npos) << outcome.output;
  // A failed login must not read like an empty mailbox.
  EXPECT_EQ(outcome.output.find("对不起，没有新邮件"), std::string::npos) << outcome.output;
  EXPECT_EQ(server->MessageFiles(), 1u);
}

TEST_F(ReceiveCliTest, ARefusedLoginEndsWithExitCodeOneAndNoNoNewMail) {
  {
    TSetupManager setup(location.filePath);
    // Saved under the same key as in SetUp, so it replaces the right password.
    TSettingsPasswordStore(setup, location.directory, nullptr)
        .Save({"127.0.0.1", server->user, "Connection", "POP3Password"}, "wrong");
  }
  Outcome outcome = RunCombined("-d " + dir.path() + " receive");
  EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
  EXPECT_EQ(outcome.output.find("对不起，没有新邮件"), std::string::npos) << outcome.output;
  // Without a terminal nobody could answer whether to type the password again: the
  // refusal is reported and no question is put.
  EXPECT_NE(outcome.output.find("口令不正确"), std::string::npos) << outcome.output;
  EXPECT_EQ(outcome.output.find("重新输入口令吗"), std::string::npos) << outcome.output;
}

}  // namespace
}  // namespace kestrel::test
