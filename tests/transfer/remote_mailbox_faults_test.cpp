// The remote mailbox on servers a real one does not imitate (a scripted server): one
// without identifiers, and a session that ends before the server confirmed its deletions.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/system_manager.h"
#include "assistant/mail_assistant.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/keyring_password_store.h"
#include "settings/setup_manager.h"
#include "settings/startup.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/temp_dir.h"
#include "tests/transfer/scripted_server.h"
#include "transfer/connection_security.h"
#include "transfer/remote_mailbox_run.h"
#include "transfer/transfer_jobs.h"

namespace kestrel::test {
namespace {

std::string Top(const std::string& subject) {
  return "+OK\r\nFrom: li@example.test\r\nSubject: " + subject + "\r\n\r\n.\r\n";
}

// The greeting, no CAPA, a login and STAT of `count` messages.
ScriptedServer& Session(ScriptedServer& server, int count) {
  return server.Send("+OK ready\r\n")
      .Expect("CAPA")
      .Send("-ERR\r\n")
      .Expect("USER test")
      .Send("+OK\r\n")
      .Expect("PASS secret")
      .Send("+OK\r\n")
      .Expect("STAT")
      .Send("+OK " + std::to_string(count) + " 300\r\n");
}

class NullDisplay final : public TJobDisplay {
 public:
  void ShowStatus(std::string_view) override {}
  void ShowCounter(std::string_view) override {}
  void ShowCommand(std::string_view) override {}
  void ShowPercent(int) override {}
};

class RemoteMailboxFaultsTest : public ::testing::Test {
 protected:
  void Open(const ScriptedServer& server) {
    location = {dir.path(), dir.File(kSettingsFileName), {}};
    ASSERT_TRUE(InitializeMailRoot(location, prompt));
    {
      TSetupManager setup(location.filePath);
      setup.Write(setting::kPOP3Host, "127.0.0.1");
      setup.Write(setting::kPOP3Account, "test");
      WritePOP3Endpoint(setup, section::kConnection,
                        {TConnectionSecurity::kNone, server.Port(), {}});
      TSettingsPasswordStore(setup, location.directory, nullptr)
          .Save({"127.0.0.1", "test", "Connection", "POP3Password"}, "secret");
    }
    manager = std::make_unique<TSystemManager>(location.filePath, hub, prompt);
    passwords =
        std::make_unique<TSettingsPasswordStore>(manager->Setup(), location.directory, nullptr);
    assistant = std::make_unique<TMailAssistant>(dir.File("assist.dat"));
    run = std::make_unique<TReceiveRun>(*manager, *assistant, *passwords, TNullPump::Instance());
    remoteRun = std::make_unique<TRemoteMailboxRun>(*run, remote);
  }
  int RunOn(TRemoteCommand command) {
    TReceiveJob job(*run, display, {});
    return remoteRun->Run(0, command, [&job](TReceiveRequest& request) { return job.Run(request); });
  }

  TempDir dir;
  TSettingsLocation location;
  ScriptedPrompt prompt;
  RecordingHub hub;
  NullDisplay display;
  std::unique_ptr<TSystemManager> manager;
  std::unique_ptr<TSettingsPasswordStore> passwords;
  std::unique_ptr<TMailAssistant> assistant;
  std::unique_ptr<TReceiveRun> run;
  TRemoteMailbox remote;
  std::unique_ptr<TRemoteMailboxRun> remoteRun;
};

TEST_F(RemoteMailboxFaultsTest, AServerWithoutIdentifiersCannotBeManaged) {
  ScriptedServer server;
  Session(server, 1)
      .Expect("UIDL")
      .Send("-ERR\r\n")
      .Expect("LIST")
      .Send("+OK\r\n1 120\r\n.\r\n")
      .Expect("UIDL 1")
      .Send("-ERR\r\n")
      .Expect("UIDL 1")
      .Send("-ERR\r\n")
      .Expect("TOP 1 1")
      .Send(Top("one"))
      .Expect("QUIT")
      .Send("+OK\r\n")
      .Run();
  Open(server);
  prompt.Expect();
  EXPECT_EQ(RunOn(TRemoteCommand::kListHeaders), 1);
  EXPECT_TRUE(server.Failures().empty()) << server.Failures().front();
  ASSERT_EQ(remote.MarkList(0).size(), 1u);
  EXPECT_TRUE(remote.MarkList(0)[0].Uidl.empty());
  EXPECT_EQ(remote.Mark(0, {0}, remotemark::kDeleteOnly), TRemoteMailbox::TMarkResult::kNoUidl);

  // Carrying out is refused before any connection is made.
  prompt.Expect();
  const size_t lines = server.Received().size();
  EXPECT_EQ(RunOn(TRemoteCommand::kExecute), 0);
  EXPECT_EQ(prompt.asked().back().text, LoadText(text::kErrorServerDoesNotSupportOperation));
  EXPECT_EQ(prompt.asked().back().kind, TMsgKind::kInformation);
  EXPECT_EQ(server.Received().size(), lines);
}

// POP3 deletes nothing before QUIT is answered: a session that breaks off after its DELE
// leaves the message on the server, and so in the list, with its mark.
TEST_F(RemoteMailboxFaultsTest, DeletionsTheServerDidNotConfirmStayListed) {
  for (const bool confirmed : {false, true}) {
    SCOPED_TRACE(confirmed ? "QUIT answered" : "connection lost at QUIT");
    ScriptedServer server;
    Session(server, 2)
        .Expect("UIDL")
        .Send("+OK\r\n1 a\r\n2 b\r\n.\r\n")
        .Expect("LIST")
        .Send("+OK\r\n1 120\r\n2 120\r\n.\r\n")
        .Expect("TOP 1 1")
        .Send(Top("one"))
        .Expect("TOP 2 1")
        .Send(Top("two"))
        .Expect("QUIT")
        .Send("+OK\r\n")
        .Accept();
    Session(server, 2)
        .Expect("UIDL")
        .Send("+OK\r\n1 a\r\n2 b\r\n.\r\n")
        .Expect("LIST")
        .Send("+OK\r\n1 120\r\n2 120\r\n.\r\n")
        .Expect("DELE 2")
        .Send("+OK\r\n")
        .Expect("QUIT");
    if (confirmed) {
      server.Send("+OK\r\n");
    } else {
      server.Close();
    }
    server.Run();
    prompt = {};
    Open(server);
    prompt.Expect();
    ASSERT_EQ(RunOn(TRemoteCommand::kListHeaders), 2);
    ASSERT_EQ(remote.Mark(0, {1}, remotemark::kDeleteOnly), TRemoteMailbox::TMarkResult::kMarked);
    ASSERT_EQ(remote.Mark(0, {0}, remotemark::kFetched), TRemoteMailbox::TMarkResult::kMarked);
    if (!confirmed) prompt.Expect();  // the error of the broken session
    EXPECT_EQ(RunOn(TRemoteCommand::kExecute), 0);
    EXPECT_TRUE(server.Failures().empty()) << server.Failures().front();
    ASSERT_EQ(remote.MarkList(0).size(), confirmed ? 1u : 2u);
    EXPECT_EQ(remote.MarkList(0).back().Subject, confirmed ? "one" : "two");
  }
}

}  // namespace
}  // namespace kestrel::test
