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
#include "tests/transfer/scripted_receive_fixture.h"
#include "transfer/connection_security.h"
#include "transfer/remote_mailbox_run.h"
#include "transfer/transfer_jobs.h"

namespace kestrel::test {
namespace {

class RemoteMailboxFaultsTest : public ScriptedReceiveTest {
 protected:
  void Open(const ScriptedServer& server) {
    ScriptedReceiveTest::Open(server, false);
    remoteRun = std::make_unique<TRemoteMailboxRun>(*run, remote);
  }
  int RunOn(TRemoteCommand command) {
    return RunJob([&](auto job) { return remoteRun->Run(0, command, job); });
  }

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
