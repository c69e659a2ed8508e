// TPOP3 against a real Dovecot on loopback: the ordinary dialogue with the multi-line
// lists and pipelined retrieval, messages byte for byte, the three ways of protecting a
// connection and the checks that must refuse a server, the password paths, the header
// listing and the marks of the remote mailbox.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "store/stream.h"
#include "tests/support/scripted_seams.h"
#include "tests/transfer/dovecot_sandbox.h"
#include "transfer/pop3.h"
#include "transfer/remote_mailbox.h"

namespace kestrel {
namespace {

using test::CountingPump;
using test::DovecotSandbox;
using test::ScriptedPrompt;
using test::WithCrLf;

// Runs whole POP3 sessions and judges them from both ends. Each test refills the sandbox mailbox,
// gets a client from the fixture and starts a session; callbacks copy each message into fetched
// and each command line into trace while it runs. The tests compare these with the server's side,
// its message files and the counts in its logout line. Both vectors belong to the fixture and keep
// growing over several sessions until a test clears them. Callbacks and marks must be set after
// Client and before the session starts.
struct Fetched {
  std::string text;
  std::string tempFile;
  unsigned tempMode = 0;
  std::string uidl;
  std::string from;
  std::string subject;
  int32_t size = 0;
  bool secured = false;
};

// Reads from the stream's current position until Read returns 0. Appending by count keeps zero
// bytes that a C string would cut off.
std::string ReadAll(TStream& stream) {
  std::string bytes;
  char buffer[4096];
  size_t got;
  while ((got = stream.Read(buffer, sizeof buffer)) > 0) bytes.append(buffer, got);
  return bytes;
}

// Written with bare LF, so comparisons go through WithCrLf. The lines that start with a dot test
// POP3 dot-stuffing: a lone "." travels as ".." and must neither end the message early nor keep
// the extra dot.
const std::string kSmall =
    "From: =?GB2312?B?1cXI/Q==?= <zhang@example.test>\n"
    "Subject: Small one\n"
    "Date: Mon, 21 Dec 2026 10:30:00 +0800\n"
    "\n"
    "first line\n"
    ".leading dot\n"
    "..two dots\n"
    ".\n"
    "last line\n";

// Builds 400 lines of some 75 bytes, about 30,000 bytes in all, enough to push the message out of
// memory into a temporary file. Every 50th line, 8 in all, starts with a dot, so unstuffing is
// tested there too. The X-Priority header is what the header listing test looks for.
std::string LargeMessage() {
  std::string text =
      "From: Large Sender <large@example.test>\nSubject: Large one\n"
      "X-Priority: 1\n\n";
  for (int i = 0; i < 400; ++i) {
    text += (i % 50 == 0 ? "." : "") + std::string("line ") + std::to_string(i) +
            " of a message that is longer than the memory limit for one message\n";
  }
  return text;
}

class Pop3DovecotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::optional<DovecotSandbox> loaded = DovecotSandbox::Load(KESTREL_DOVECOT_DIR);
    if (!loaded) GTEST_SKIP() << "the Dovecot sandbox is not running (ctest starts it)";
    sandbox = *loaded;
  }

  // Returns a configured client that has not connected yet. Messages are left on the server unless
  // a test turns that off, and an empty caFile means the sandbox's own CA.
  std::unique_ptr<TPOP3> Client(TConnectionSecurity security, uint16_t port,
                                std::string host = "127.0.0.1", std::string caFile = {}) {
    auto pop = std::make_unique<TPOP3>(pump, prompt);
    pop->SetHost(std::move(host));
    pop->SetEndpoint({security, port, caFile.empty() ? sandbox.caFile : caFile});
    pop->SetUserName(sandbox.user);
    pop->SetPassword(sandbox.password);
    pop->SetLeaveOnServer(true);
    pop->SetTimeOut(10);
    // The callbacks capture the fixture, so a client must not outlive it; the tests hold theirs in
    // local variables.
    pop->OnCommandChange = [this](TSocketSession&, std::string_view line) {
      trace.emplace_back(line);
    };
    pop->OnMessage = [this](TPOP3& sender, TMailMessage& message) {
      Fetched item;
      // Text, file name and mode must be taken inside the callback, because the temporary file is
      // gone once its message is.
      item.text = ReadAll(message.Stream());
      item.tempFile = message.TempFileName();
      struct stat info {};
      if (!item.tempFile.empty() && ::stat(item.tempFile.c_str(), &info) == 0) {
        // The mask drops the file type bits, so the value compares directly with 0600.
        item.tempMode = info.st_mode & 0777;
      }
      item.uidl = message.Uidl;
      item.from = message.From;
      item.subject = message.Subject;
      item.size = message.Size;
      item.secured = sender.IsSecured();
      fetched.push_back(std::move(item));
    };
    return pop;
  }

  bool Traced(std::string_view line) const {
    return std::find(trace.begin(), trace.end(), line) != trace.end();
  }
  // Finds text anywhere in a line, whereas Traced needs the whole line. Use this one to prove that
  // something was not sent, since Traced("USER") would miss a USER command with a name after it.
  bool TraceMentions(std::string_view text) const {
    return std::any_of(trace.begin(), trace.end(), [&](const std::string& line) {
      return line.find(text) != std::string::npos;
    });
  }

  DovecotSandbox sandbox;
  CountingPump pump;
  ScriptedPrompt prompt;
  std::vector<std::string> trace;
  std::vector<Fetched> fetched;
};

TEST_F(Pop3DovecotTest, ReceivesSmallAndLargeMessagesByteForByteWithListsAndPipelining) {
  std::string large = LargeMessage();
  sandbox.ResetMailbox({kSmall, large});
  auto pop = Client(TConnectionSecurity::kNone, sandbox.pop3Port);
  pop->ReceiveMail();

  ASSERT_EQ(fetched.size(), 2u);
  EXPECT_EQ(fetched[0].text, WithCrLf(kSmall));
  // The small message stays in memory and has no file name; only the large one gets a file.
  EXPECT_TRUE(fetched[0].tempFile.empty());
  EXPECT_EQ(fetched[1].text, WithCrLf(large));
  ASSERT_FALSE(fetched[1].tempFile.empty());
  // Only the owner may read the file, as it holds the text of a mail.
  EXPECT_EQ(fetched[1].tempMode, 0600u);
  EXPECT_FALSE(std::filesystem::exists(fetched[1].tempFile)) << "deleted with its message";
  // The sender is delivered still in its encoded form; decoding is not part of the retrieval.
  EXPECT_EQ(fetched[0].from, "=?GB2312?B?1cXI/Q==?= <zhang@example.test>");
  EXPECT_EQ(fetched[0].subject, "Small one");

  EXPECT_EQ(pop->MessageCount(), 2);
  EXPECT_TRUE(pop->UidlSupported());
  EXPECT_TRUE(pop->ServerPipelines());
  ASSERT_EQ(pop->KnownUidls().size(), 2u);
  EXPECT_EQ(pop->KnownUidls()[0], fetched[0].uidl);
  EXPECT_EQ(pop->KnownUidls()[0].size(), 16u);
  // One round trip for each list, none per message.
  EXPECT_TRUE(Traced("UIDL"));
  EXPECT_TRUE(Traced("LIST"));
  EXPECT_FALSE(Traced("UIDL 1"));
  EXPECT_FALSE(Traced("LIST 1"));
  EXPECT_TRUE(Traced("RETR 2"));
  EXPECT_TRUE(Traced("PASS <...>"));
  // The trace shows a placeholder after PASS, and the password must not turn up in another line
  // either.
  EXPECT_FALSE(TraceMentions(sandbox.password));
  EXPECT_EQ(sandbox.MessageFiles(), 2u) << "left on the server";

  // The next session knows both identifiers and fetches nothing.
  std::vector<std::string> known = pop->KnownUidls();
  // The list is copied before Reset and put back after it, so the second session knows both
  // identifiers whatever Reset leaves behind.
  pop->Reset();
  pop->KnownUidls() = known;
  // The callback goes on appending to the same vector, so the two messages of the first session
  // must go before the count is checked again.
  fetched.clear();
  pop->ReceiveMail();
  EXPECT_EQ(pop->ToFetch(), 0);
  EXPECT_TRUE(fetched.empty());
}

TEST_F(Pop3DovecotTest, WithoutLeaveOnServerEveryMessageIsDeletedAfterFetching) {
  sandbox.ResetMailbox({kSmall, kSmall, kSmall});
  auto pop = Client(TConnectionSecurity::kNone, sandbox.pop3Port);
  pop->SetLeaveOnServer(false);
  // An identifier the server no longer has. With all messages deleted as well, the list must end
  // up empty.
  pop->KnownUidls() = {"something fetched long ago"};
  // Counted before the session, so that LogoutAfter returns the line of this session and not of an
  // earlier one.
  size_t sessions = sandbox.Logouts();
  pop->ReceiveMail();
  EXPECT_EQ(fetched.size(), 3u);
  EXPECT_TRUE(pop->KnownUidls().empty());
  EXPECT_EQ(sandbox.MessageFiles(), 0u);
  std::string logout = sandbox.LogoutAfter(sessions);
  // The slash ends the number in the log line, so "del=3/" cannot match a count such as 30.
  EXPECT_NE(logout.find("del=3/"), std::string::npos) << logout;
}

TEST_F(Pop3DovecotTest, StlsUpgradesWhereThePlainTextLoginIsRefused) {
  sandbox.ResetMailbox({kSmall});
  auto pop = Client(TConnectionSecurity::kStartTls, sandbox.pop3Port, "localhost");
  // From 127.0.0.2 the server takes the connection as insecure and refuses USER unless
  // TLS came first, so a fetched message proves the upgrade.
  pop->SetSourceAddress("127.0.0.2");
  pop->ReceiveMail();
  ASSERT_EQ(fetched.size(), 1u);
  EXPECT_TRUE(fetched[0].secured);
  EXPECT_EQ(fetched[0].text, WithCrLf(kSmall));
  EXPECT_TRUE(Traced("STLS"));
}

TEST_F(Pop3DovecotTest, ImplicitTlsOnTheSecurePort) {
  std::string large = LargeMessage();
  sandbox.ResetMailbox({large});
  auto pop = Client(TConnectionSecurity::kImplicitTls, sandbox.pop3sPort, "localhost");
  pop->ReceiveMail();
  ASSERT_EQ(fetched.size(), 1u);
  EXPECT_TRUE(fetched[0].secured);
  EXPECT_EQ(fetched[0].text, WithCrLf(large));
  EXPECT_FALSE(Traced("STLS"));
}

TEST_F(Pop3DovecotTest, IPv6AddressIsConnectedAndCheckedAgainstTheCertificate) {
  sandbox.ResetMailbox({kSmall});
  auto pop = Client(TConnectionSecurity::kImplicitTls, sandbox.pop3sPort, "::1");
  pop->ReceiveMail();
  ASSERT_EQ(fetched.size(), 1u);
  // An IPv6 address is shown in brackets, which keeps its own colons apart from the one before the
  // port.
  EXPECT_TRUE(Traced("[::1]: " + std::to_string(sandbox.pop3sPort)));
}

TEST_F(Pop3DovecotTest, CancelDuringATlsRetrievalLeavesTheMailboxAsItWas) {
  std::string large = LargeMessage();
  sandbox.ResetMailbox({large, large});
  auto pop = Client(TConnectionSecurity::kImplicitTls, sandbox.pop3sPort, "localhost");
  // With deletion turned on, two remaining files prove that the cancelled session removed nothing.
  // In POP3 a DELE takes effect only when the session ends with QUIT.
  pop->SetLeaveOnServer(false);
  pump.onPump = [&](int) {
    // The pump runs inside ReceiveMail. Waiting for a percentage above 0 makes sure the cancel
    // falls in the middle of a message and not before its first bytes.
    if (pop->Status() == mailstatus::kReceivingOne && pop->Percent() > 0) pop->Cancel();
  };
  try {
    pop->ReceiveMail();
    FAIL() << "not cancelled";
  } catch (const ECanceledError& error) {
    EXPECT_EQ(error.Message(), LoadText(text::kNoticeOperationCancelled));
  }
  EXPECT_TRUE(fetched.empty());
  EXPECT_EQ(sandbox.MessageFiles(), 2u);
}

TEST_F(Pop3DovecotTest, CertificateChecksRefuseTheServerBeforeAnyPassword) {
  sandbox.ResetMailbox({kSmall});
  struct Case {
    const char* name;
    TConnectionSecurity security;
    bool implicitPort;
    const char* host;
    bool wrongCa;
    uint32_t reason;
  };
  // Two things can be wrong here: the CA file does not belong to the server's issuer, or the
  // address reaches the server but is not named in its certificate. The first is tried on both
  // ways into TLS.
  const Case cases[] = {
      {"implicit TLS, unknown CA", TConnectionSecurity::kImplicitTls, true, "localhost", true,
       text::kReasonCertificateUnknownIssuer},
      {"STLS, unknown CA", TConnectionSecurity::kStartTls, false, "127.0.0.1", true,
       text::kReasonCertificateUnknownIssuer},
      {"implicit TLS, address not in the certificate", TConnectionSecurity::kImplicitTls, true,
       "127.0.0.3", false, text::kReasonCertificateWrongHost},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // Cleared for each case so that the checks for USER and PASS see this connection only. fetched
    // is left to gather over all cases and is checked once after the loop.
    trace.clear();
    auto pop = Client(row.security, row.implicitPort ? sandbox.pop3sPort : sandbox.pop3Port,
                      row.host, row.wrongCa ? sandbox.wrongCaFile : sandbox.caFile);
    try {
      pop->ReceiveMail();
      ADD_FAILURE() << "the server was accepted";
    } catch (const ETlsError& error) {
      EXPECT_EQ(error.Message(),
                LoadFormat(text::kErrorCertificateNotTrusted, {row.host, LoadText(row.reason)}));
    }
    EXPECT_FALSE(TraceMentions("USER"));
    EXPECT_FALSE(TraceMentions("PASS"));
    EXPECT_FALSE(pop->IsConnected());
  }
  EXPECT_TRUE(fetched.empty());
  EXPECT_EQ(sandbox.MessageFiles(), 1u);
}

TEST_F(Pop3DovecotTest, AnUnreadableCaFileIsNamedBeforeAnyPassword) {
  sandbox.ResetMailbox({kSmall});
  // The suffix gives a path with no file behind it, and the error must name that same path.
  const std::string missing = sandbox.caFile + ".missing";
  auto pop = Client(TConnectionSecurity::kImplicitTls, sandbox.pop3sPort, "localhost", missing);
  try {
    pop->ReceiveMail();
    ADD_FAILURE() << "the server was accepted";
  } catch (const ETlsError& error) {
    EXPECT_EQ(error.Message(), LoadFormat(text::kErrorCaFileUnreadable, {missing}));
  }
  EXPECT_FALSE(TraceMentions("PASS"));
  EXPECT_TRUE(fetched.empty());
}

TEST_F(Pop3DovecotTest, StartTlsRequiredButNotOfferedEndsBeforeTheLogin) {
  sandbox.ResetMailbox({kSmall});
  // This port offers no STLS. The client must give up there and not go on to log in without
  // encryption.
  auto pop = Client(TConnectionSecurity::kStartTls, sandbox.plainPort);
  try {
    pop->ReceiveMail();
    FAIL() << "a server without STLS was used";
  } catch (const EMailError& error) {
    EXPECT_EQ(error.Message(), LoadFormat(text::kErrorNoStls, {"127.0.0.1"}));
  }
  EXPECT_FALSE(TraceMentions("USER"));
  EXPECT_FALSE(TraceMentions("PASS"));
  EXPECT_TRUE(fetched.empty());
}

TEST_F(Pop3DovecotTest, WrongPasswordCancelledQuitsWithoutError) {
  sandbox.ResetMailbox({kSmall});
  auto pop = Client(TConnectionSecurity::kNone, sandbox.pop3Port);
  pop->SetPassword("not the password");
  // The answer has to be queued before the session starts, because the question is asked from
  // inside ReceiveMail.
  prompt.Expect(msgresult::kCancel);
  pop->ReceiveMail();
  ASSERT_EQ(prompt.asked().size(), 1u);
  EXPECT_NE(prompt.asked()[0].text.find("-ERR"), std::string::npos);
  EXPECT_NE(prompt.asked()[0].text.find(LoadText(text::kConfirmEnterPasswordAgain)),
            std::string::npos);
  // Cancelling still closes the session in order: QUIT is the last command, and no exception
  // leaves ReceiveMail.
  EXPECT_EQ(trace.back(), "QUIT");
  EXPECT_TRUE(fetched.empty());
  EXPECT_EQ(sandbox.MessageFiles(), 1u);
}

TEST_F(Pop3DovecotTest, WrongPasswordRetriedReconnectsAndAsksForTheNewOne) {
  sandbox.ResetMailbox({kSmall});
  auto pop = Client(TConnectionSecurity::kNone, sandbox.pop3Port);
  pop->SetPassword("not the password");
  int asked = 0;
  // Called once the question has been answered with yes. The new password goes back through the
  // reference, and remember comes out later as RememberPassword().
  pop->OnPassword = [&](TPOP3&, std::string& password, bool& cancelIt, bool& remember) {
    ++asked;
    password = sandbox.password;
    cancelIt = false;
    remember = true;
  };
  prompt.Expect(msgresult::kYes);
  pop->ReceiveMail();
  EXPECT_EQ(asked, 1);
  // The retry uses a new connection, so there are two connects and two PASS lines, one for the
  // wrong password and one for the right one.
  EXPECT_EQ(pop->ConnectCount(), 2);
  EXPECT_TRUE(pop->RememberPassword());
  EXPECT_EQ(fetched.size(), 1u);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "PASS <...>"), 2);
}

TEST_F(Pop3DovecotTest, HeaderListingGivesEveryMessageWithSizeAndIdentifier) {
  std::string large = LargeMessage();
  sandbox.ResetMailbox({kSmall, large});
  auto pop = Client(TConnectionSecurity::kImplicitTls, sandbox.pop3sPort, "localhost");
  TRemoteMailbox remote;
  remote.AddServer("default", "uidl");
  // Replaces the fixture's callback, so headers go to the remote list and fetched stays empty.
  pop->OnMessage = [&](TPOP3&, TMailMessage& message) { remote.AddHeader(0, message); };
  size_t sessions = sandbox.Logouts();
  pop->ReceiveHeaders();
  // The reference points into the list held by remote. It is not used again after the second
  // listing starts; the checks there call MarkList anew.
  std::vector<TMsgHeader>& headers = remote.MarkList(0);
  ASSERT_EQ(headers.size(), 2u);
  // Sizes are those of the message with CRLF line ends, larger than the LF text by one byte per
  // line.
  EXPECT_EQ(headers[0].Size, static_cast<int32_t>(WithCrLf(kSmall).size()));
  EXPECT_EQ(headers[1].Size, static_cast<int32_t>(WithCrLf(large).size()));
  EXPECT_EQ(headers[1].Subject, "Large one");
  EXPECT_EQ(headers[1].Priority, 1);
  EXPECT_EQ(headers[0].Uidl.size(), 16u);
  EXPECT_NE(headers[0].Date, 0);
  // TOP 1 1 asks for the headers of message 1 and one line of its body.
  EXPECT_TRUE(Traced("TOP 1 1"));
  std::string logout = sandbox.LogoutAfter(sessions);
  EXPECT_NE(logout.find("top=2/"), std::string::npos) << logout;
  // No RETR at all: the listing must not download the messages themselves.
  EXPECT_NE(logout.find("retr=0/"), std::string::npos) << logout;
  EXPECT_EQ(sandbox.MessageFiles(), 2u);

  // Listed again with the first identifier known: it is marked as fetched.
  remote.BeginListing(0, {headers[0].Uidl});
  pop->Reset();
  pop->ReceiveHeaders();
  ASSERT_EQ(remote.MarkList(0).size(), 2u);
  EXPECT_EQ(remote.MarkList(0)[0].Mark, remotemark::kFetched);
  // The identifier not named to BeginListing gets the default mark, fetch and delete.
  EXPECT_EQ(remote.MarkList(0)[1].Mark, remotemark::kFetchDelete);
}

// The four marks add up like this: messages 0 and 1 are fetched, 1 and 2 are deleted, and 3 is
// left alone. That gives retr=2 and del=2, with messages 0 and 3 remaining in the mailbox and in
// the list.
TEST_F(Pop3DovecotTest, MarksFetchKeepFetchDeleteAndDeleteOnly) {
  sandbox.ResetMailbox({kSmall, LargeMessage(), kSmall, kSmall});
  TRemoteMailbox remote;
  remote.AddServer("default", "uidl");
  {
    // The listing has a session of its own, and its client is gone before the one that carries out
    // the marks connects.
    auto lister = Client(TConnectionSecurity::kNone, sandbox.pop3Port);
    lister->OnMessage = [&](TPOP3&, TMailMessage& message) { remote.AddHeader(0, message); };
    lister->ReceiveHeaders();
  }
  ASSERT_EQ(remote.MarkList(0).size(), 4u);
  ASSERT_EQ(remote.Mark(0, {0}, remotemark::kFetchKeep), TRemoteMailbox::TMarkResult::kMarked);
  ASSERT_EQ(remote.Mark(0, {1}, remotemark::kFetchDelete), TRemoteMailbox::TMarkResult::kMarked);
  ASSERT_EQ(remote.Mark(0, {2}, remotemark::kDeleteOnly), TRemoteMailbox::TMarkResult::kMarked);
  ASSERT_EQ(remote.Mark(0, {3}, remotemark::kFetched), TRemoteMailbox::TMarkResult::kMarked);
  ASSERT_EQ(remote.CheckExecute(0), TRemoteMailbox::TExecuteCheck::kReady);
  // Copies, not references, because RemoveDeleted shortens the list and moves the entries: what is
  // index 3 here is index 1 afterwards.
  std::string keptUidl = remote.MarkList(0)[0].Uidl;
  std::string untouchedUidl = remote.MarkList(0)[3].Uidl;

  auto pop = Client(TConnectionSecurity::kNone, sandbox.pop3Port);
  // The client gets a pointer to the list inside remote, so remote must live through the session
  // and its list must not be rebuilt meanwhile.
  pop->SetMarks(&remote.MarkList(0));
  size_t sessions = sandbox.Logouts();
  pop->ReceiveMail();
  // The entries are dropped only after the session has returned, when the deletions have been
  // carried out.
  remote.RemoveDeleted(0);

  ASSERT_EQ(fetched.size(), 2u);
  EXPECT_EQ(fetched[0].text, WithCrLf(kSmall));
  EXPECT_EQ(fetched[1].text, WithCrLf(LargeMessage()));
  EXPECT_EQ(pop->KnownUidls().size(), 2u);
  EXPECT_EQ(sandbox.MessageFiles(), 2u);
  std::string logout = sandbox.LogoutAfter(sessions);
  EXPECT_NE(logout.find("retr=2/"), std::string::npos) << logout;
  EXPECT_NE(logout.find("del=2/"), std::string::npos) << logout;
  ASSERT_EQ(remote.MarkList(0).size(), 2u);
  EXPECT_EQ(remote.MarkList(0)[0].Uidl, keptUidl);
  EXPECT_EQ(remote.MarkList(0)[0].Mark, remotemark::kFetchKeep);
  EXPECT_EQ(remote.MarkList(0)[1].Uidl, untouchedUidl);
}

}  // namespace
}  // namespace kestrel
