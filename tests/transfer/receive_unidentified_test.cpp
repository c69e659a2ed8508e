// A receive run on a server whose messages lack identifiers (a scripted server: real ones
// always give them): what the user is told, and that nothing is filed twice.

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
#include "store/idx_file.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/temp_dir.h"
#include "tests/transfer/scripted_receive_fixture.h"
#include "transfer/connection_security.h"
#include "transfer/receive_run.h"
#include "transfer/transfer_jobs.h"

namespace kestrel::test {
namespace {

std::string Retr(const std::string& subject) {
  return "+OK\r\nFrom: li@example.test\r\nSubject: " + subject + "\r\n\r\nbody\r\n.\r\n";
}

class ReceiveUnidentifiedTest : public ScriptedReceiveTest {
 protected:
  int Receive() {
    return RunJob([this](auto job) { return run->Run(job); });
  }
  size_t InboxSize() {
    THeadList heads;
    TMailBox(manager->Registry().GetBoxPath(boxkind::kInbox)).LoadHeads(heads);
    return heads.size();
  }
};

// Without leave-on-server, the messages from a gap in the identifier list on are left
// alone, and the user learns how many.
TEST_F(ReceiveUnidentifiedTest, MessagesLeftForWantOfAnIdentifierAreCounted) {
  ScriptedServer server;
  Session(server, 3)
      .Expect("UIDL")
      .Send("+OK\r\n1 a\r\n3 c\r\n.\r\n")
      .Expect("LIST")
      .Send("+OK\r\n1 100\r\n2 100\r\n3 100\r\n.\r\n")
      .Expect("RETR 1")
      .Send(Retr("one"))
      .Expect("DELE 1")
      .Send("+OK\r\n")
      .Expect("QUIT")
      .Send("+OK\r\n")
      .Run();
  Open(server, false);
  prompt.Expect();
  prompt.Expect();
  EXPECT_EQ(Receive(), 1);
  EXPECT_TRUE(server.Failures().empty()) << server.Failures().front();
  ASSERT_EQ(prompt.asked().size(), 2u);
  EXPECT_EQ(prompt.asked()[0].text, LoadFormat(text::kWarningMessagesLeftUnidentified,
                                               {std::string_view("127.0.0.1"), int64_t{2}}));
  EXPECT_EQ(prompt.asked()[0].kind, TMsgKind::kWarning);
  EXPECT_EQ(prompt.asked()[1].text, LoadFormat(text::kResultNewMessagesReceived, {int64_t{1}}));
}

// With leave-on-server and no identifiers at all, the user is told once that the messages
// are known by their headers, and the next run files nothing again.
TEST_F(ReceiveUnidentifiedTest, WithoutIdentifiersNothingIsFiledTwice) {
  auto noUidl = [](ScriptedServer& s) -> ScriptedServer& {
    return Session(s, 2)
        .Expect("UIDL")
        .Send("-ERR\r\n")
        .Expect("LIST")
        .Send("+OK\r\n1 100\r\n2 100\r\n.\r\n")
        .Expect("UIDL 1")
        .Send("-ERR\r\n")
        .Expect("TOP 1 0")
        .Send(Top("one"))
        .Expect("TOP 2 0")
        .Send(Top("two"));
  };
  ScriptedServer server;
  noUidl(server)
      .Expect("RETR 1")
      .Send(Retr("one"))
      .Expect("RETR 2")
      .Send(Retr("two"))
      .Expect("QUIT")
      .Send("+OK\r\n")
      .Accept();
  noUidl(server).Expect("QUIT").Send("+OK\r\n").Run();
  Open(server, true);
  prompt.Expect();
  prompt.Expect();
  EXPECT_EQ(Receive(), 2);
  ASSERT_EQ(prompt.asked().size(), 2u);
  EXPECT_EQ(prompt.asked()[0].text,
            LoadFormat(text::kNoticeServerWithoutIdentifiers, {std::string_view("127.0.0.1")}));
  EXPECT_EQ(prompt.asked()[0].kind, TMsgKind::kInformation);
  EXPECT_EQ(Receive(), 0);
  EXPECT_TRUE(server.Failures().empty()) << server.Failures().front();
  EXPECT_EQ(prompt.asked().size(), 2u) << "told once";
  EXPECT_EQ(InboxSize(), 2u);
}

}  // namespace
}  // namespace kestrel::test
