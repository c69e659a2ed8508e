// The send job over a real SMTP server (aiosmtpd on loopback, a server of this binary's
// own): the queue goes out with the display showing the envelope and content steps, and
// the front end's send command does the same.

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "settings/file_io.h"
#include "settings/keyring_password_store.h"
#include "settings/password_store.h"
#include "settings/setup_manager.h"
#include "settings/startup.h"
#include "app/system_manager.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "store/idx_file.h"
#include "store/send_refusals.h"
#include "tests/support/front_end.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/temp_dir.h"
#include "transfer/connection_security.h"
#include "transfer/raw_smtp.h"
#include "transfer/send_queue.h"
#include "transfer/transfer_jobs.h"

namespace kestrel::test {
namespace {

// Sends real mail end to end. A global environment starts an SMTP server through a shell script
// and keeps the settings it reports in a static map. The fixture writes them into a fresh mail
// directory, and each test queues messages by appending them to the outbox, then sends them in
// process through TSendQueue and TSendJob or by running the front end as a child process. Both
// ways are judged by the message states read back from the outbox. An empty map means the server
// did not start, and the tests are then skipped.
class SmtpServer : public ::testing::Environment {
 public:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/kestrel-jobs-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    dir_ = pattern;
    // After a failed start the map stays empty, which the fixture turns into a skip. dir_ is
    // already set by then, so TearDown still runs the stop script and removes the directory.
    if (std::system(Script("start").c_str()) != 0) return;
    std::ifstream env(dir_ + "/smtp/server.env");
    for (std::string line; std::getline(env, line);) {
      // The split is at the first '=', so a value may hold more of them: "A=b=c" gives key A and
      // value "b=c".
      const size_t eq = line.find('=');
      if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    }
  }
  void TearDown() override {
    // Without a directory the script would be given the path "/smtp".
    if (dir_.empty()) return;
    std::system(Script("stop").c_str());
    std::filesystem::remove_all(dir_);
  }
  static inline std::map<std::string, std::string> values;

 private:
  std::string Script(const char* action) const {
    return "bash " KESTREL_SOURCE_DIR "/scripts/test-servers/smtp.sh " + std::string(action) + " " +
           dir_ + "/smtp >/dev/null 2>&1";
  }
  std::string dir_;
};

// Registration happens during static initialization, before the tests run. GoogleTest takes
// ownership of the environment, so nothing here deletes it.
const ::testing::Environment* const server = ::testing::AddGlobalTestEnvironment(new SmtpServer);

// Keeps the status texts in the order they came, so that a test can look for one step and also
// check the last text.
class Display final : public TJobDisplay {
 public:
  void ShowStatus(std::string_view text) override { statuses.emplace_back(text); }
  void ShowCounter(std::string_view) override {}
  void ShowCommand(std::string_view) override {}
  void ShowPercent(int percent) override { lastPercent = percent; }
  std::vector<std::string> statuses;
  int lastPercent = -1;
};

class JobsSendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (SmtpServer::values.empty()) GTEST_SKIP() << "the SMTP test server could not be started";
    location = {dir.path(), dir.File(kSettingsFileName)};
    ASSERT_TRUE(InitializeMailRoot(location, prompt));
    TSetupManager setup(location.filePath);
    setup.Write(setting::kSMTPHost, "127.0.0.1");
    setup.Write(setting::kMailAddress, "me@example.test");
    setup.Write(setting::kSMTPAccount, SmtpServer::values["SMTP_USER"]);
    // operator[] yields an empty string for a key the script did not report, and std::stoi then
    // throws instead of giving port 0.
    WriteSMTPEndpoint(setup,
                      {TConnectionSecurity::kNone,
                       static_cast<uint16_t>(std::stoi(SmtpServer::values["SMTP_PLAIN_PORT"])),
                       {}});
    TSettingsPasswordStore store(setup, location.directory, nullptr);
    // Host and account repeat the values written to the settings above; the two must be changed
    // together.
    store.Save({"127.0.0.1", SmtpServer::values["SMTP_USER"], "Connection", "SMTPPassword"},
               SmtpServer::values["SMTP_PASSWORD"]);
  }

  // Puts a message straight into the outbox as queued. The number is read from head only after
  // AppendMessage, because it starts out as kNoMessage.
  int32_t Queue(const std::string& subject, const std::string& from = "me@example.test") {
    TMailBox outbox(dir.path() + "/mail/out");
    TMailHead head;
    head.number = kNoMessage;
    head.state = sendstate::kQueued;
    head.priority = priority::kNormal;
    TMemoryStream text("From: " + from + "\r\nTo: you@example.test\r\nSubject: " + subject +
                       "\r\n\r\nHello.\r\n");
    outbox.AppendMessage(head, text);
    return head.number;
  }

  // Opens the outbox anew on each call, so it also sees what another process has changed. 0xFF
  // stands for a head that could not be read.
  uint8_t StateOf(int32_t id) {
    TMailHead head;
    return TMailBox(dir.path() + "/mail/out").ReadHead(id, head) ? head.state : 0xFF;
  }

  TempDir dir;
  TSettingsLocation location;
  ScriptedPrompt prompt;
  RecordingHub hub;
};

TEST_F(JobsSendTest, TheSendJobShowsEachStepAndTheQueueIsMarkedSent) {
  const int32_t first = Queue("one");
  const int32_t second = Queue("two");
  TSystemManager manager(location.filePath, hub, prompt);
  TSettingsPasswordStore passwords(manager.Setup(), location.directory, nullptr);
  Display display;
  TSendJob job(display, 30);
  // The callback holds job by reference, so job is declared before the queue and outlives it.
  TSendQueue queue(manager, passwords, TNullPump::Instance(),
                   [&job](TRawSMTP& session) { job.Run(session); });
  queue.SendQueue();
  EXPECT_EQ(StateOf(first), sendstate::kSent);
  EXPECT_EQ(StateOf(second), sendstate::kSent);
  auto shown = [&display](uint32_t text) {
    return std::find(display.statuses.begin(), display.statuses.end(), LoadText(text)) !=
           display.statuses.end();
  };
  EXPECT_TRUE(shown(text::kStatusConnecting));            // connecting
  EXPECT_TRUE(shown(text::kProgressSendingEnvelope));     // envelope
  EXPECT_TRUE(shown(text::kProgressSendingMessageBody));  // content
  ASSERT_FALSE(display.statuses.empty());
  EXPECT_EQ(display.statuses.back(), "") << "a completed run shows an empty status";
  job.Cancel();  // after the run: harmless
}

TEST_F(JobsSendTest, TheFrontEndSendsTheQueue) {
  const int32_t id = Queue("from the command line");
  std::array<char, 4096> self{};
  const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
  ASSERT_GT(length, 0);
  // Each DirectoryOf takes off one level: a test binary at /b/x/y/test leads to
  // /b/bin/kestrel-cli.
  const std::string frontEnd = JoinPath(
      DirectoryOf(DirectoryOf(DirectoryOf(std::string(self.data(), length)))), "bin/kestrel-cli");
  if (!FileExists(frontEnd)) GTEST_SKIP() << "the front end is not built";
  // Input comes from /dev/null, so a question from the front end meets end of file and cannot hang
  // the test.
  const int status =
      std::system((frontEnd + " -d " + dir.path() + " send </dev/null >/dev/null 2>&1").c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(StateOf(id), sendstate::kSent);
}

// A server that takes 7-bit mail only refuses the middle message of three for its 8-bit
// sender: the run goes on, the other two are sent and marked, the refused one stays queued
// with the server's reply, which `show` prints, and the command says so and fails.
TEST_F(JobsSendTest, AMessageTheServerRefusesStaysQueuedAndTheRunGoesOn) {
  {
    // Replaces only the endpoint written by SetUp; account and password stay. The inner scope ends
    // this manager before the front end opens the same settings file.
    TSetupManager setup(location.filePath);
    WriteSMTPEndpoint(setup,
                      {TConnectionSecurity::kNone,
                       static_cast<uint16_t>(std::stoi(SmtpServer::values["SMTP_7BIT_PORT"])),
                       {}});
  }
  const int32_t first = Queue("one");
  const int32_t refused = Queue("two", "\xCD\xF5@example.test");  // 王@example.test
  const int32_t last = Queue("three");
  // The UTF-8 locale is set because the output is compared as raw bytes. The expected text is
  // split after \x8C, as a directly following 1 would be read as one more hex digit of the escape.
  const FrontEndOutcome outcome = RunFrontEnd("-d " + dir.path() + " send", "", "C.UTF-8");
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(StateOf(first), sendstate::kSent);
  EXPECT_EQ(StateOf(refused), sendstate::kQueued);
  EXPECT_EQ(StateOf(last), sendstate::kSent);
  // "已发出 2 封邮件，1 封被服务器拒收" and the message with its reason.
  EXPECT_NE(outcome.err.find("\xE5\xB7\xB2\xE5\x8F\x91\xE5\x87\xBA 2 \xE5\xB0\x81\xE9\x82\xAE"
                             "\xE4\xBB\xB6\xEF\xBC\x8C"
                             "1 \xE5\xB0\x81"),
            std::string::npos)
      << outcome.err;
  EXPECT_NE(outcome.err.find("two"), std::string::npos) << outcome.err;
  const std::string reason = TSendRefusals(dir.path() + "/mail/out").Find(refused);
  // rfind with position 0 matches only at the start, so the reply must begin with 5, the SMTP
  // class of permanent failures.
  EXPECT_EQ(reason.rfind("5", 0), 0u) << reason;

  // This is a new process, so the reason it prints must have been stored by the send run.
  const FrontEndOutcome shown =
      RunFrontEnd("-d " + dir.path() + " show outbox " + std::to_string(refused), "", "C.UTF-8");
  EXPECT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_NE(shown.out.find(": " + reason + "\n"), std::string::npos) << shown.out;
}

}  // namespace
}  // namespace kestrel::test
