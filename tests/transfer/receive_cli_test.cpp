// The command-line front end on a real server: receive, list and show, its exit codes,
// and no password on its output.

#include <sys/wait.h>

#include <array>
#include <cstdio>

#include "tests/transfer/receive_fixture.h"

namespace kestrel::test {
namespace {

const ::testing::Environment* const server = ::testing::AddGlobalTestEnvironment(new ReceiveServer);

// The front end of the same build: <build>/cli/kestrel beside <build>/tests/transfer.
std::string FrontEnd() {
  std::array<char, 4096> self{};
  const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (length <= 0) return {};
  const std::string build = DirectoryOf(DirectoryOf(DirectoryOf(std::string(self.data(), length))));
  return JoinPath(build, "cli/kestrel");
}

struct Outcome {
  int exitCode = -1;
  std::string output;  // standard output and standard error
};

Outcome RunFrontEnd(const std::string& arguments) {
  Outcome outcome;
  const std::string command = FrontEnd() + " " + arguments + " </dev/null 2>&1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return outcome;
  std::array<char, 4096> buffer{};
  for (size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
    outcome.output.append(buffer.data(), got);
  }
  const int status = ::pclose(pipe);
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

class ReceiveCliTest : public ReceiveFixture {
 protected:
  void SetUp() override {
    ReceiveFixture::SetUp();
    if (IsSkipped()) return;
    if (!FileExists(FrontEnd())) GTEST_SKIP() << "the front end is not built: " << FrontEnd();
    ::setenv("LC_ALL", "C.UTF-8", 1);
  }
};

TEST_F(ReceiveCliTest, ReceivesListsAndShowsWithMeaningfulExitCodes) {
  server->ResetMailbox({TestMessage("First"), TestMessage("Second")});
  const std::string settings = "-d " + dir.path();
  Outcome received = RunFrontEnd(settings + " receive");
  EXPECT_EQ(received.exitCode, 0) << received.output;
  EXPECT_NE(received.output.find("收到 2 封新邮件"), std::string::npos) << received.output;
  EXPECT_EQ(received.output.find(server->password), std::string::npos);

  Outcome listed = RunFrontEnd(settings + " list inbox");
  EXPECT_EQ(listed.exitCode, 0);
  EXPECT_NE(listed.output.find("\t张三\tSecond\n"), std::string::npos) << listed.output;

  const std::string first = std::to_string(Heads().front().number);
  Outcome shown = RunFrontEnd(settings + " show inbox " + first);
  EXPECT_EQ(shown.exitCode, 0);
  EXPECT_NE(shown.output.find("Line 2 of First"), std::string::npos) << shown.output;

  Outcome again = RunFrontEnd(settings + " receive");
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_NE(again.output.find("对不起，没有新邮件"), std::string::npos) << again.output;

  EXPECT_EQ(RunFrontEnd(settings + " list nowhere").exitCode, 1);
  EXPECT_EQ(RunFrontEnd(settings + " show inbox 999").exitCode, 1);
  EXPECT_EQ(RunFrontEnd(settings + " frobnicate").exitCode, 64);
  EXPECT_EQ(RunFrontEnd("--version").exitCode, 0);
}

TEST_F(ReceiveCliTest, AMissingMailDirectoryEndsWithExitCodeTwo) {
  test::TempDir other;
  other.Write("kestrel.INI", "[System]\r\nInitialized=1\r\nmailroot=" + other.File("gone") + "\r\n");
  const Outcome outcome = RunFrontEnd("-d " + other.path() + " list inbox");
  EXPECT_EQ(outcome.exitCode, 2);
  // The terminal gets the text's CR LF as its own line end.
  EXPECT_NE(outcome.output.find("Can not find mail directory: " + other.File("gone") + "\nPlease check the INI file."),
            std::string::npos)
      << outcome.output;
}

TEST_F(ReceiveCliTest, AFailedConnectionEndsWithExitCodeOne) {
  {
    TSetupManager setup(location.filePath);
    WritePOP3Endpoint(setup, section::kConnection, {TConnectionSecurity::kNone, 1, {}});
  }
  Outcome outcome = RunFrontEnd("-d " + dir.path() + " receive");
  EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
}

TEST_F(ReceiveCliTest, WithoutAPasswordAndNoTerminalTheLoginIsCancelled) {
  {
    TSetupManager setup(location.filePath);
    setup.Write(setting::kPOP3Password, "");
  }
  server->ResetMailbox({TestMessage("Kept")});
  Outcome outcome = RunFrontEnd("-d " + dir.path() + " receive");
  EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
  EXPECT_EQ(server->MessageFiles(), 1u);
}

}  // namespace
}  // namespace kestrel::test
