// TPOP3 against a scripted loopback server, for what a real server does not do: replies
// that trickle in byte by byte, a pipelined series checked on the wire, lists refused,
// stalls, connections dropped mid-message, garbage answers, and a cancel at every step.
// In every case the session ends with the error its step names and nothing is deleted.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <typeinfo>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "tests/support/scripted_seams.h"
#include "tests/transfer/scripted_server.h"
#include "transfer/header_digest.h"
#include "transfer/pop3.h"

namespace kestrel {
namespace {

using test::CountingPump;
using test::ScriptedPrompt;
using test::ScriptedServer;

// Each test scripts the server's side of one session, builds a client for its port and calls
// ReceiveMail, which runs the whole session. The client's callbacks copy what was delivered into
// lists the tests compare with the expected texts, while the server keeps the command lines it
// received and any departure from its script. A script has to be complete before Run, and the
// known identifiers, options and prompt answers are set before ReceiveMail.
const std::string kMessage =
    "From: \"Li Si\" <li@example.test>\r\nSubject: Hello\r\n\r\nbody\r\n.dotted\r\n";
// The same message as it travels: POP3 doubles a dot that starts a line, so ".dotted" is sent as
// "..dotted". A client that skips the un-stuffing delivers this text instead of kMessage.
const std::string kStuffed =
    "From: \"Li Si\" <li@example.test>\r\nSubject: Hello\r\n\r\nbody\r\n..dotted\r\n";
// The 66 octets are the size of kMessage, before stuffing. The wire carries 67 bytes of text and
// then the line with a single dot that ends the answer.
const std::string kRetrAnswer = "+OK 66 octets\r\n" + kStuffed + ".\r\n";

// Reads from the stream's current position until Read returns 0, so a text longer than the
// 4096-byte buffer is collected in several rounds and an empty one gives "".
std::string ReadAll(TStream& stream) {
  std::string bytes;
  char buffer[4096];
  size_t got;
  while ((got = stream.Read(buffer, sizeof buffer)) > 0) bytes.append(buffer, got);
  return bytes;
}

// Greeting, a CAPA without extensions, and a login.
ScriptedServer& LoggedIn(ScriptedServer& server) {
  // Returns the same server, so a test can go on chaining its own steps. The refused CAPA means
  // that no PIPELINING is announced, and the scripts built on this expect one command at a time.
  return server.Send("+OK ready\r\n")
      .Expect("CAPA")
      .Send("-ERR unknown\r\n")
      .Expect("USER test")
      .Send("+OK\r\n")
      .Expect("PASS secret")
      .Send("+OK logged in\r\n");
}

// After the login: one message, both lists answered.
ScriptedServer& OneMessageListed(ScriptedServer& server) {
  return LoggedIn(server)
      .Expect("STAT")
      .Send("+OK 1 66\r\n")
      .Expect("UIDL")
      .Send("+OK\r\n1 uid-one\r\n.\r\n")
      .Expect("LIST")
      .Send("+OK\r\n1 66\r\n.\r\n");
}

// GoogleTest makes a new fixture object for each test, so these lists start empty there. Within a
// table-driven test the rows share them, which is why the loops clear texts between sessions.
class Pop3FaultsTest : public ::testing::Test {
 protected:
  // Builds a client that logs in over an unencrypted loopback connection with the credentials
  // LoggedIn expects. Leave-on-server is not set here, so tests that want messages kept turn it on
  // themselves.
  std::unique_ptr<TPOP3> Client(const ScriptedServer& server) {
    auto pop = std::make_unique<TPOP3>(pump, prompt);
    pop->SetHost("127.0.0.1");
    pop->SetEndpoint({TConnectionSecurity::kNone, server.Port(), {}});
    pop->SetUserName("test");
    pop->SetPassword("secret");
    pop->SetTimeOut(2);
    // Both callbacks capture the fixture, so the client must not outlive it; the tests hold it in
    // a local variable.
    pop->OnCommandChange = [this](TSocketSession&, std::string_view line) {
      trace.emplace_back(line);
    };
    pop->OnMessage = [this](TPOP3&, TMailMessage& message) {
      // The text has to be copied during the callback: once the session is over, the temporary
      // file behind a large message is gone.
      texts.push_back(ReadAll(message.Stream()));
      tempFiles.push_back(message.TempFileName());
    };
    return pop;
  }

  // A deletion that a QUIT made final: allowed only once the message was handed on.
  static bool DeletionCommitted(const std::vector<std::string>& lines) {
    // The search for QUIT begins at the first DELE, because POP3 carries out deletions only when a
    // QUIT follows them. With DELE received but no QUIT, the server keeps its messages and the
    // result is false. The rfind call with position 0 is a prefix test.
    auto dele = std::find_if(lines.begin(), lines.end(),
                             [](const std::string& line) { return line.rfind("DELE", 0) == 0; });
    return dele != lines.end() && std::find(dele, lines.end(), "QUIT") != lines.end();
  }
  bool NoMailLost(const ScriptedServer& server) const {
    // Asks only whether some message was handed on, not which one, so it fits sessions with a
    // single message on the server.
    return !DeletionCommitted(server.Received()) || !texts.empty();
  }

  CountingPump pump;
  ScriptedPrompt prompt;
  std::vector<std::string> trace;
  std::vector<std::string> texts;
  std::vector<std::string> tempFiles;
};

TEST_F(Pop3FaultsTest, BytewiseAnswersAndAPipelinedSeries) {
  // Sending each answer byte by byte makes line ends and the closing dot line arrive split. The
  // two RETR answers are sent as one run, so bytes behind the first message's end line must be
  // kept as the start of the second answer.
  ScriptedServer server;
  server.SendBytewise("+OK ready\r\n")
      .Expect("CAPA")
      .SendBytewise("+OK\r\nUIDL\r\nPIPELINING\r\n.\r\n")
      .Expect("USER test")
      .SendBytewise("+OK\r\n")
      .Expect("PASS secret")
      .SendBytewise("+OK\r\n")
      .Expect("STAT")
      .SendBytewise("+OK 2 132\r\n")
      .Expect("UIDL")
      .SendBytewise("+OK\r\n1 uid-one\r\n2 uid-two\r\n.\r\n")
      .Expect("LIST")
      .SendBytewise("+OK\r\n1 66\r\n2 66\r\n.\r\n")
      // Both commands arrive before the first answer is sent: the client pipelines.
      .Expect("RETR 1")
      .Expect("RETR 2")
      .SendBytewise(kRetrAnswer + kRetrAnswer)
      .Expect("DELE 1")
      .Expect("DELE 2")
      .Send("+OK\r\n+OK\r\n")
      .Expect("QUIT")
      .Send("+OK bye\r\n")
      .Run();
  auto pop = Client(server);
  pop->ReceiveMail();
  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(server.Failures().empty()) << server.Failures().front();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], kMessage);
  EXPECT_EQ(texts[1], kMessage);
  EXPECT_EQ(pop->KnownUidls().size(), 0u) << "all deleted on the server";
  // The progress callback also reports the message being fetched, as the sender's display name and
  // subject taken from its header.
  EXPECT_NE(std::find(trace.begin(), trace.end(), "Li Si: Hello"), trace.end());
}

TEST_F(Pop3FaultsTest, RefusedListsFallBackToOneCommandPerMessage) {
  ScriptedServer server;
  // With the whole-list forms of UIDL and LIST refused, both identifiers are asked for singly, but
  // the size only for message 2: "uid-one" is already known, so message 1 is neither sized nor
  // fetched.
  LoggedIn(server)
      .Expect("STAT")
      .Send("+OK 2 132\r\n")
      .Expect("UIDL")
      .Send("-ERR not that way\r\n")
      .Expect("LIST")
      .Send("-ERR not that way\r\n")
      .Expect("UIDL 1")
      .Send("+OK 1 uid-one\r\n")
      .Expect("UIDL 2")
      .Send("+OK 2 uid-two\r\n")
      .Expect("LIST 2")
      .Send("+OK 2 66\r\n")
      .Expect("RETR 2")
      .Send(kRetrAnswer)
      .Expect("QUIT")
      .Send("+OK\r\n")
      .Run();
  auto pop = Client(server);
  pop->SetLeaveOnServer(true);
  pop->KnownUidls() = {"uid-one"};
  pop->ReceiveMail();
  EXPECT_TRUE(server.Failures().empty()) << server.Failures().front();
  EXPECT_EQ(texts.size(), 1u);
  // The new identifier is added behind the old one. No DELE is scripted, because both messages
  // stay on the server.
  EXPECT_EQ(pop->KnownUidls(), (std::vector<std::string>{"uid-one", "uid-two"}));
}

// Without leave-on-server, only what Kestrel has is deleted: the messages filed in this
// session and those recorded by an earlier one. A gap in the identifiers stops the fetching
// there; the messages behind it stay on the server unless they are known. Identifiers are
// case-sensitive, so "B" known does not make "b" known. With nothing new, LIST is not sent.
TEST_F(Pop3FaultsTest, WithoutLeaveOnServerOnlyTheMessagesKestrelHasAreDeleted) {
  struct Row {
    const char* name;
    std::function<void(ScriptedServer&)> script;
    std::vector<std::string> known;
    size_t fetched;
    std::vector<std::string> knownAfter;
  };
  const Row rows[] = {
      {"a gap in the identifier list",
       [](ScriptedServer& s) {
         // Number 3 is absent from the list, so fetching ends after message 2. Message 4 is
         // deleted all the same because its "d" is known. "a", "b" and "d" leave the known list
         // along with their messages, while "B" matches nothing and stays.
         LoggedIn(s)
             .Expect("STAT")
             .Send("+OK 4 264\r\n")
             .Expect("UIDL")
             .Send("+OK\r\n1 a\r\n2 b\r\n4 d\r\n.\r\n")
             .Expect("LIST")
             .Send("+OK\r\n1 66\r\n2 66\r\n3 66\r\n4 66\r\n.\r\n")
             .Expect("RETR 1")
             .Send(kRetrAnswer)
             .Expect("RETR 2")
             .Send(kRetrAnswer)
             .Expect("DELE 1")
             .Send("+OK\r\n")
             .Expect("DELE 2")
             .Send("+OK\r\n")
             .Expect("DELE 4")
             .Send("+OK\r\n");
       },
       {"B", "d"},
       2,
       {"B"}},
      {"a message's identifier refused",
       [](ScriptedServer& s) {
         // The refusal for message 2 ends the questions, so message 3 is never asked about. Only
         // message 1 is fetched and deleted. "c" may belong to one of the unidentified messages,
         // so it stays known.
         LoggedIn(s)
             .Expect("STAT")
             .Send("+OK 3 198\r\n")
             .Expect("UIDL")
             .Send("-ERR\r\n")
             .Expect("LIST")
             .Send("+OK\r\n1 66\r\n2 66\r\n3 66\r\n.\r\n")
             .Expect("UIDL 1")
             .Send("+OK 1 a\r\n")
             .Expect("UIDL 2")
             .Send("-ERR\r\n")
             .Expect("RETR 1")
             .Send(kRetrAnswer)
             .Expect("DELE 1")
             .Send("+OK\r\n");
       },
       {"c"},
       1,
       {"c"}},
      {"everything known and fetched",
       [](ScriptedServer& s) {
         // Message 1 is deleted without a RETR because "a" came from an earlier session. The
         // identifier list is complete here, so "old", which it does not contain, is dropped from
         // the known list too.
         LoggedIn(s)
             .Expect("STAT")
             .Send("+OK 2 132\r\n")
             .Expect("UIDL")
             .Send("+OK\r\n1 a\r\n2 b\r\n.\r\n")
             .Expect("LIST")
             .Send("+OK\r\n1 66\r\n2 66\r\n.\r\n")
             .Expect("RETR 2")
             .Send(kRetrAnswer)
             .Expect("DELE 1")
             .Send("+OK\r\n")
             .Expect("DELE 2")
             .Send("+OK\r\n");
       },
       {"a", "old"},
       1,
       {}},
      {"everything known before: no size is asked for",
       [](ScriptedServer& s) {
         // The known list is in the opposite order to the server's, which shows that matching goes
         // by identifier and not by position. Both messages are deleted without LIST or RETR.
         LoggedIn(s)
             .Expect("STAT")
             .Send("+OK 2 132\r\n")
             .Expect("UIDL")
             .Send("+OK\r\n1 a\r\n2 b\r\n.\r\n")
             .Expect("DELE 1")
             .Send("+OK\r\n")
             .Expect("DELE 2")
             .Send("+OK\r\n");
       },
       {"b", "a"},
       0,
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScriptedServer server;
    row.script(server);
    // The closing QUIT is common to all rows and has to be appended after the row's own steps,
    // since the script is played in order.
    server.Expect("QUIT").Send("+OK\r\n").Run();
    auto pop = Client(server);
    pop->KnownUidls() = row.known;
    pop->ReceiveMail();
    EXPECT_TRUE(server.Failures().empty()) << server.Failures().front();
    EXPECT_EQ(texts.size(), row.fetched);
    EXPECT_EQ(pop->KnownUidls(), row.knownAfter);
    texts.clear();
  }
}

// A server without identifiers, messages left on it: each is known by its header, read
// with TOP (or, without TOP, from the message itself), so that no session files one twice.
// Two messages of one header are told apart by their order.
TEST_F(Pop3FaultsTest, ServerWithoutUidlKnowsTheMessagesLeftOnItByTheirHeaders) {
  // No line of this text starts with a dot, so the same string serves as the wire form and as the
  // expected message.
  const std::string other = "From: wang@example.test\r\nSubject: Other\r\n\r\nmore\r\n";
  // The answer to TOP with 0 body lines: the header, its blank line and the end line. It holds the
  // same header as kMessage, so the digest from TOP must agree with one taken from the full
  // message.
  const std::string header =
      "+OK\r\nFrom: \"Li Si\" <li@example.test>\r\nSubject: Hello\r\n\r\n.\r\n";
  const std::string otherHeader = "+OK\r\nFrom: wang@example.test\r\nSubject: Other\r\n\r\n.\r\n";
  // STAT of three messages (two of one header), no UIDL in either form.
  auto noUidl = [](ScriptedServer& s) -> ScriptedServer& {
    // One refused "UIDL 1" settles that the server has no identifiers, so messages 2 and 3 are not
    // asked about in that form.
    return LoggedIn(s)
        .Expect("STAT")
        .Send("+OK 3 198\r\n")
        .Expect("UIDL")
        .Send("-ERR\r\n")
        .Expect("LIST")
        .Send("+OK\r\n1 66\r\n2 66\r\n3 60\r\n.\r\n")
        .Expect("UIDL 1")
        .Send("-ERR\r\n");
  };
  // Filled by the first session and used as the starting point of the rows below, so that session
  // must run before the table is built.
  std::vector<std::string> known;
  {
    ScriptedServer server;
    // All three headers are read before the first RETR, because the identifiers decide which
    // messages need fetching. Nothing is known yet, so all three are fetched.
    noUidl(server)
        .Expect("TOP 1 0")
        .Send(header)
        .Expect("TOP 2 0")
        .Send(header)
        .Expect("TOP 3 0")
        .Send(otherHeader)
        .Expect("RETR 1")
        .Send(kRetrAnswer)
        .Expect("RETR 2")
        .Send(kRetrAnswer)
        .Expect("RETR 3")
        .Send("+OK\r\n" + other + ".\r\n")
        .Expect("QUIT")
        .Send("+OK\r\n")
        .Run();
    auto pop = Client(server);
    pop->SetLeaveOnServer(true);
    pop->ReceiveMail();
    EXPECT_TRUE(server.Failures().empty()) << server.Failures().front();
    EXPECT_TRUE(pop->IdentifiedByHeader());
    EXPECT_EQ(texts, (std::vector<std::string>{kMessage, kMessage, other}));
    known = pop->KnownUidls();
    // Stops the test here if the count is wrong, since known[0] to known[2] are indexed from now
    // on.
    ASSERT_EQ(known.size(), 3u);
    EXPECT_TRUE(IsHeaderDigest(known[0]));
    // The first message with a given header gets the bare digest and the second the same digest
    // with "/2", so the pair stays distinguishable as long as its order holds.
    EXPECT_EQ(known[1], known[0] + "/2");
    EXPECT_NE(known[2], known[0]);
  }
  struct Row {
    const char* name;
    std::function<void(ScriptedServer&)> script;
    std::vector<std::string> known;
    std::vector<std::string> fetched;
  };
  const Row rows[] = {
      {"every header known: nothing is fetched",
       [&](ScriptedServer& s) {
         noUidl(s)
             .Expect("TOP 1 0")
             .Send(header)
             .Expect("TOP 2 0")
             .Send(header)
             .Expect("TOP 3 0")
             .Send(otherHeader);
       },
       known,
       {}},
      {"one of a pair known: the other is fetched",
       [&](ScriptedServer& s) {
         // The missing identifier is known[1], the digest with "/2", which belongs to the second
         // of the two equal headers. That is why RETR 2 is expected and not RETR 1.
         noUidl(s)
             .Expect("TOP 1 0")
             .Send(header)
             .Expect("TOP 2 0")
             .Send(header)
             .Expect("TOP 3 0")
             .Send(otherHeader)
             .Expect("RETR 2")
             .Send(kRetrAnswer);
       },
       {known[0], known[2]},
       {kMessage}},
      {"no TOP: the header is read from the message",
       [&](ScriptedServer& s) {
         // After one refused TOP the client does not try it again and has to retrieve each message
         // to see its header. Messages 1 and 2 turn out to be known and are not handed on, so only
         // the third reaches OnMessage.
         noUidl(s)
             .Expect("TOP 1 0")
             .Send("-ERR no such command\r\n")
             .Expect("RETR 1")
             .Send(kRetrAnswer)
             .Expect("RETR 2")
             .Send(kRetrAnswer)
             .Expect("RETR 3")
             .Send("+OK\r\n" + other + ".\r\n");
       },
       {known[0], known[1]},
       {other}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    texts.clear();
    ScriptedServer server;
    row.script(server);
    server.Expect("QUIT").Send("+OK\r\n").Run();
    auto pop = Client(server);
    pop->SetLeaveOnServer(true);
    pop->KnownUidls() = row.known;
    pop->ReceiveMail();
    EXPECT_TRUE(server.Failures().empty()) << server.Failures().front();
    EXPECT_EQ(texts, row.fetched);
    std::vector<std::string> all = pop->KnownUidls();
    // Sorted on both sides because a newly fetched message is added at the end: starting from
    // known[0] and known[2], known[1] comes last. What counts is that all three are known
    // afterwards.
    std::sort(all.begin(), all.end());
    std::vector<std::string> expected = known;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);
  }
}

TEST_F(Pop3FaultsTest, ServerWithoutUidlAndNothingLeftOnItFetchesEveryMessage) {
  ScriptedServer server;
  // With no messages left on the server and none known, there is nothing to tell apart, so no TOP
  // is sent although UIDL is refused. The message is fetched and deleted directly.
  LoggedIn(server)
      .Expect("STAT")
      .Send("+OK 1 66\r\n")
      .Expect("UIDL")
      .Send("-ERR\r\n")
      .Expect("LIST")
      .Send("+OK\r\n1 66\r\n.\r\n")
      .Expect("UIDL 1")
      .Send("-ERR\r\n")
      .Expect("RETR 1")
      .Send("+OK\r\n.\r\n")  // an empty body ends at once
      .Expect("DELE 1")
      .Send("+OK\r\n")
      .Expect("QUIT")
      .Send("+OK\r\n")
      .Run();
  auto pop = Client(server);
  pop->ReceiveMail();
  EXPECT_TRUE(server.Failures().empty()) << server.Failures().front();
  EXPECT_FALSE(pop->UidlSupported());
  EXPECT_FALSE(pop->IdentifiedByHeader());
  // The count separates an empty message that was delivered from no delivery at all; the text
  // alone could not show that.
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "");
  EXPECT_TRUE(pop->KnownUidls().empty());
}

// Only the size of the message fetched is looked at: those of the known messages around it
// are not, whether kept or not.
TEST_F(Pop3FaultsTest, SizeThatIsNoNumberIsWarnedAboutAndTheMessageStillFetched) {
  ScriptedServer server;
  LoggedIn(server)
      .Expect("STAT")
      .Send("+OK 3 198\r\n")
      .Expect("UIDL")
      .Send("+OK\r\n1 uid-one\r\n2 uid-two\r\n3 uid-three\r\n.\r\n")
      .Expect("LIST")
      .Send("+OK\r\n1 first\r\n2 huge\r\n3 last\r\n.\r\n")
      .Expect("RETR 2")
      .Send(kRetrAnswer)
      .Expect("QUIT")
      .Send("+OK\r\n")
      .Run();
  auto pop = Client(server);
  pop->SetLeaveOnServer(true);
  pop->KnownUidls() = {"uid-one", "uid-three"};
  // The scripted answer to the size warning, queued before the session starts. Exactly one
  // question is expected, for "huge"; "first" and "last" belong to known messages and raise none.
  prompt.Expect(msgresult::kOK);
  pop->ReceiveMail();
  EXPECT_TRUE(server.Failures().empty()) << server.Failures().front();
  ASSERT_EQ(prompt.asked().size(), 1u);
  EXPECT_EQ(prompt.asked()[0].text, LoadFormat(text::kWarningMessageSizeNotNumber, {"huge"}));
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], kMessage);
  EXPECT_EQ(pop->KnownUidls(), (std::vector<std::string>{"uid-one", "uid-three", "uid-two"}));
  EXPECT_FALSE(tempFiles[0].empty()) << "a size of 2147483647 goes to a temporary file";
  // The client still exists at this point, so the file is removed by the end of the session and
  // not merely when the client is destroyed.
  EXPECT_FALSE(std::filesystem::exists(tempFiles[0]));
}

// The announced size only picks where a message starts: one that grows past the memory
// limit as it arrives moves to its temporary file then, and its text stays exact.
TEST_F(Pop3FaultsTest, AMessageLargerThanItsListedSizeMovesToAFileAsItArrives) {
  // The loop below repeats a line until the text is at least five times the memory limit, while
  // the server lists only 66 bytes. No line starts with a dot, so the text can be sent without
  // stuffing.
  std::string large = "Subject: large\r\n\r\n";
  while (large.size() < 5 * kMemoryMessageLimit) large += "a line of the body that keeps going\r\n";
  ScriptedServer server;
  LoggedIn(server)
      .Expect("STAT")
      .Send("+OK 1 66\r\n")
      .Expect("UIDL")
      .Send("+OK\r\n1 uid-one\r\n.\r\n")
      .Expect("LIST")
      .Send("+OK\r\n1 66\r\n.\r\n")
      .Expect("RETR 1")
      .Send("+OK\r\n" + large + ".\r\n")
      .Expect("QUIT")
      .Send("+OK\r\n")
      .Run();
  auto pop = Client(server);
  pop->SetLeaveOnServer(true);
  bool inFile = false;
  // Replaces the fixture's callback, because whether the file exists can only be seen while the
  // message is being handed on.
  pop->OnMessage = [&](TPOP3&, TMailMessage& message) {
    inFile = std::filesystem::exists(message.TempFileName());
    texts.push_back(ReadAll(message.Stream()));
  };
  pop->ReceiveMail();
  EXPECT_TRUE(inFile);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], large);
}

// The owner's memory limit decides the same way: the announced size picks where a
// message starts, and one that grows past the limit moves to its file as it arrives, so a
// size that lies never holds more than the limit in memory.
TEST_F(Pop3FaultsTest, AMessageStaysInMemoryUpToTheOwnersLimitAndMovesToAFileBeyondIt) {
  // With 65536 bytes as the limit, a listed size of 20000 starts in memory and 100000 starts in a
  // file, even though the text that then arrives would have fitted.
  constexpr int64_t kLimit = 64 * 1024;
  struct Row {
    const char* name;
    size_t actual;
    std::string listed;
    bool inFile;
  } rows[] = {
      {"within the limit", 20000, "20000", false},
      {"announced small, grows past the limit", 5 * kLimit, "66", true},
      {"announced above the limit", 20000, "100000", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Whole lines of 37 bytes are added to an 18-byte header, so the text overshoots a little:
    // 20000 becomes 20035. The first row therefore also shows that passing the listed size alone
    // does not move a message to a file; only passing the limit does.
    std::string text = "Subject: sized\r\n\r\n";
    while (text.size() < row.actual) text += "a line of the body that keeps going\r\n";
    ScriptedServer server;
    LoggedIn(server)
        .Expect("STAT")
        .Send("+OK 1 " + row.listed + "\r\n")
        .Expect("UIDL")
        .Send("+OK\r\n1 uid-one\r\n.\r\n")
        .Expect("LIST")
        .Send("+OK\r\n1 " + row.listed + "\r\n.\r\n")
        .Expect("RETR 1")
        .Send("+OK\r\n" + text + ".\r\n")
        .Expect("QUIT")
        .Send("+OK\r\n")
        .Run();
    auto pop = Client(server);
    pop->SetLeaveOnServer(true);
    pop->SetMemoryLimit(kLimit);
    bool inFile = true;
    std::string received;
    pop->OnMessage = [&](TPOP3&, TMailMessage& message) {
      // An empty file name means the message is held in memory.
      inFile = !message.TempFileName().empty();
      received = ReadAll(message.Stream());
    };
    pop->ReceiveMail();
    EXPECT_EQ(inFile, row.inFile);
    EXPECT_EQ(received, text);
  }
}

// One way for a session to go wrong and the exact error text it must end with. If messageAt is set
// it is used in place of message, which such a row leaves empty.
struct FaultRow {
  const char* name;
  std::function<void(ScriptedServer&)> script;
  std::string message;
  // For a reason that names the server's port, which each row's server gets anew.
  std::function<std::string(uint16_t port)> messageAt = nullptr;
};

std::string Retrieval(std::string_view text) {
  // Puts a reason into the error for a message that could not be retrieved. The parameter does not
  // hide the namespace of the same name, because a name in front of :: is looked up only among
  // namespaces, types and templates.
  return LoadFormat(text::kErrorCannotRetrieveMessage, {text});
}

TEST_F(Pop3FaultsTest, FaultsEndTheSessionWithTheStepsError) {
  const std::string receiveFailed = std::string(LoadText(text::kErrorReceivingNetworkDataFailed));
  const FaultRow rows[] = {
      // Silence and dropped connections.
      {"stall in a message body",
       [](ScriptedServer& s) {
         OneMessageListed(s).Expect("RETR 1").Send("+OK\r\nFrom: a\r\n").Stall();
       },
       "",
       [&](uint16_t port) {
         // Three layers: the timeout with host and port, behind the general receive failure and a
         // blank line, all inside the retrieval error. A stall before any reply, as in the next
         // row, gives the plain timeout text.
         return Retrieval(receiveFailed + "\r\n\r\n" +
                          LoadFormat(text::kReasonTimedOut, {"127.0.0.1", int64_t{port}}));
       }},
      {"stall instead of a reply",
       [](ScriptedServer& s) {
         s.Send("+OK ready\r\n").Expect("CAPA").Send("-ERR\r\n").Expect("USER test").Stall();
       },
       std::string(LoadText(text::kErrorTimedOut))},
      {"closed in the middle of a message",
       [](ScriptedServer& s) {
         // The connection drops inside an unfinished line, so neither the line end nor the end
         // line has arrived. The fragment must not be delivered as a message.
         OneMessageListed(s).Expect("RETR 1").Send("+OK\r\npartial li").Close();
       },
       Retrieval(LoadText(text::kErrorClosedByServer))},
      {"closed instead of a reply",
       [](ScriptedServer& s) { s.Send("+OK ready\r\n").Expect("CAPA").Close(); },
       std::string(LoadText(text::kErrorClosedByServer))},
      // Answers that say no, or nothing usable.
      {"user refused",
       [](ScriptedServer& s) {
         s.Send("+OK\r\n").Expect("CAPA").Send("-ERR\r\n").Expect("USER test").Send("-ERR who\r\n");
       },
       std::string(LoadText(text::kErrorInvalidUserAccountName)) + ": test"},
      {"statistics refused", [](ScriptedServer& s) { LoggedIn(s).Expect("STAT").Send("-ERR\r\n"); },
       std::string(LoadText(text::kErrorCannotGetStatistics)) + "\r\n\r\n-ERR"},
      {"statistics in words",
       [](ScriptedServer& s) { LoggedIn(s).Expect("STAT").Send("+OK lots\r\n"); },
       LoadFormat(text::kErrorReplyCountNotNumber, {"lots"})},
      {"retrieval refused",
       [](ScriptedServer& s) { OneMessageListed(s).Expect("RETR 1").Send("-ERR gone\r\n"); },
       Retrieval(std::string(LoadText(text::kErrorServerRefusedMessage)) + "\r\n\r\n-ERR gone")},
      {"retrieval answered with neither +OK nor -ERR",
       [](ScriptedServer& s) { OneMessageListed(s).Expect("RETR 1").Send("* garbled\r\n"); },
       Retrieval(std::string(LoadText(text::kErrorGarbledReply)) + "\r\n\r\n* garbled")},
      {"endless reply line",
       [](ScriptedServer& s) { s.Send("+OK\r\n").Expect("CAPA").Send(std::string(20000, 'x')); },
       std::string(LoadText(text::kErrorReplyTooLong))},
      {"deletion refused",
       [](ScriptedServer& s) {
         // The message has been handed on before DELE is sent, so the refusal costs no mail. The
         // session ends there, without a QUIT.
         OneMessageListed(s)
             .Expect("RETR 1")
             .Send(kRetrAnswer)
             .Expect("DELE 1")
             .Send("-ERR locked\r\n");
       },
       std::string(LoadText(text::kErrorCannotDeleteMessages))},
      {"log out refused",
       [](ScriptedServer& s) {
         // The server has received both DELE and QUIT here, so DeletionCommitted is true although
         // QUIT was refused. NoMailLost then holds only because the message had been delivered.
         OneMessageListed(s)
             .Expect("RETR 1")
             .Send(kRetrAnswer)
             .Expect("DELE 1")
             .Send("+OK\r\n")
             .Expect("QUIT")
             .Send("-ERR\r\n");
       },
       std::string(LoadText(text::kErrorLogoutFailed))},
  };
  for (const FaultRow& row : rows) {
    SCOPED_TRACE(row.name);
    ScriptedServer server;
    row.script(server);
    server.Run();
    auto pop = Client(server);
    try {
      pop->ReceiveMail();
      // Reached only if ReceiveMail returns normally, which none of these rows allows.
      ADD_FAILURE() << "no error";
    } catch (const Exception& error) {
      EXPECT_EQ(error.Message(), row.messageAt ? row.messageAt(server.Port()) : row.message);
    }
    EXPECT_FALSE(pop->IsConnected());
    EXPECT_TRUE(NoMailLost(server));
    texts.clear();
  }
}

// Only a refused password is worth typing again. A server that is busy or broken says so
// with a response code, and the session ends with that reason and no question.
TEST_F(Pop3FaultsTest, OnlyARefusedPasswordAsksForItAgain) {
  struct Row {
    const char* command;  // the login command the server refuses
    const char* answer;
    uint32_t refusal;  // 0: the user is asked whether to type the password again
  };
  // The response code in brackets decides, and its letter case does not matter, as the [sys/perm]
  // row shows. [AUTH] and an answer without a code both count as a refused password.
  const Row rows[] = {
      {"PASS secret", "-ERR [IN-USE] Do you have another POP session running?",
       text::kErrorPop3MailboxInUse},
      {"PASS secret", "-ERR [LOGIN-DELAY] Wait a while", text::kErrorPop3LoginDelay},
      {"PASS secret", "-ERR [SYS/TEMP] Temporary authentication failure.",
       text::kErrorPop3TemporaryProblem},
      {"USER test", "-ERR [SYS/TEMP] Temporary failure", text::kErrorPop3TemporaryProblem},
      {"PASS secret", "-ERR [sys/perm] Broken", text::kErrorPop3PermanentProblem},
      {"PASS secret", "-ERR [AUTH] Authentication failed.", 0},
      {"PASS secret", "-ERR Bad password", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.answer);
    ScriptedServer server;
    server.Send("+OK ready\r\n").Expect("CAPA").Send("-ERR\r\n").Expect("USER test");
    // Compared as a string_view because == on two const char pointers would compare addresses. A
    // row that refuses PASS needs USER accepted first.
    if (std::string_view(row.command) == "PASS secret")
      server.Send("+OK\r\n").Expect("PASS secret");
    server.Send(std::string(row.answer) + "\r\n");
    // When the prompt is cancelled the client still logs out properly, so QUIT belongs to the
    // script. With any other refusal it leaves without one.
    if (row.refusal == 0) server.Expect("QUIT").Send("+OK\r\n");
    server.Run();
    auto pop = Client(server);
    if (row.refusal == 0) prompt.Expect(msgresult::kCancel);
    try {
      pop->ReceiveMail();
      // A cancelled prompt makes ReceiveMail return without an exception, so getting here is right
      // only for the rows marked 0.
      EXPECT_EQ(row.refusal, 0u) << "no error";
    } catch (const EMailError& error) {
      ASSERT_NE(row.refusal, 0u) << error.Message();
      EXPECT_EQ(error.Message(), std::string(LoadText(row.refusal)) + "\r\n\r\n" + row.answer);
    }
    EXPECT_FALSE(pop->IsConnected());
    EXPECT_TRUE(server.Failures().empty()) << server.Failures().front();
  }
  // The prompt is shared by all rows, so the total is checked after the loop: one question each
  // for [AUTH] and "Bad password".
  EXPECT_EQ(prompt.asked().size(), 2u) << "one question for each refused password, none else";
}

TEST_F(Pop3FaultsTest, ClearTextAheadOfTheTlsHandshakeIsRefused) {
  ScriptedServer server;
  // The second +OK line is sent together with the STLS answer, before any encryption. Were it kept
  // in the buffer, it would be read later as a reply received under TLS.
  server.Send("+OK ready\r\n")
      .Expect("CAPA")
      .Send("+OK\r\nSTLS\r\n.\r\n")
      .Expect("STLS")
      .Send("+OK begin\r\n+OK forged answer\r\n")
      .ReadRest()
      .Run();
  auto pop = Client(server);
  // Replaces the unencrypted endpoint that Client has set.
  pop->SetEndpoint({TConnectionSecurity::kStartTls, server.Port(), {}});
  EXPECT_THROW(pop->ReceiveMail(), ETlsError);
  // The session stops before USER, so neither the name nor the password has been sent.
  EXPECT_EQ(server.Received(), (std::vector<std::string>{"CAPA", "STLS"}));
}

TEST_F(Pop3FaultsTest, PasswordPromptCancelledQuits) {
  ScriptedServer server;
  server.Send("+OK\r\n")
      .Expect("CAPA")
      .Send("-ERR\r\n")
      .Expect("USER test")
      .Send("+OK\r\n")
      .Expect("QUIT")
      .Send("+OK\r\n")
      .Run();
  auto pop = Client(server);
  // With an empty password the client asks through OnPassword, and only after the server has
  // accepted USER. Cancelling skips PASS, sends QUIT and returns without an exception.
  pop->SetPassword("");
  pop->OnPassword = [](TPOP3&, std::string&, bool& cancelIt, bool&) { cancelIt = true; };
  pop->ReceiveMail();
  EXPECT_TRUE(server.Failures().empty()) << server.Failures().front();
  EXPECT_TRUE(texts.empty());
}

// One whole session, cancelled from inside the pump at its 1st, 2nd, ... call until a
// session runs to its end untouched.
TEST_F(Pop3FaultsTest, CancelAtEveryStepEndsWithoutCommittingADeletion) {
  const std::string canceled(LoadText(text::kNoticeOperationCancelled));
  int completedAt = 0;
  // If a session makes 30 pump calls, rounds 1 to 30 are cancelled and round 31 runs untouched,
  // which sets completedAt to 31 and ends the loop. The bound of 400 stops the loop if no session
  // ever completes.
  for (int cancelAt = 1; cancelAt < 400 && completedAt == 0; ++cancelAt) {
    SCOPED_TRACE("cancel at pump call " + std::to_string(cancelAt));
    ScriptedServer server;
    OneMessageListed(server)
        .Expect("RETR 1")
        .Send(kRetrAnswer)
        .Expect("DELE 1")
        .Send("+OK\r\n")
        .Expect("QUIT")
        .Send("+OK\r\n")
        .Run();
    auto pop = Client(server);
    // The pump is shared by all rounds, so its count starts again with each session; otherwise
    // cancelAt would not mean a step of this session.
    pump.calls = 0;
    size_t deliveredBeforeCancel = 0;
    pump.onPump = [&](int call) {
      if (call != cancelAt) return;
      // Taken just before the cancel, so the check in the handler can tell messages handed on
      // earlier from one delivered after it.
      deliveredBeforeCancel = texts.size();
      pop->Cancel();
    };
    // A cancellation is always told apart from a failure, and no message is handed on
    // after it, not even one whose last bytes had already arrived.
    try {
      pop->ReceiveMail();
      // A normal return is not enough to end the search: Canceled tells a session that was
      // cancelled but returned without an exception from one that was left alone.
      if (!pop->Canceled()) completedAt = cancelAt;
    } catch (const ECanceledError& error) {
      EXPECT_EQ(error.Message(), canceled);
      EXPECT_EQ(texts.size(), deliveredBeforeCancel);
    }
    // The callback refers to locals of this round, the client among them, and has to be removed
    // before they go out of scope.
    pump.onPump = nullptr;
    EXPECT_FALSE(pop->IsConnected());
    EXPECT_TRUE(NoMailLost(server));
    texts.clear();
  }
  // Shows that the pump really is called during a session: at least the first five rounds must
  // have been cancelled. It also fails if the loop ran out, since completedAt is then still 0.
  EXPECT_GT(completedAt, 5);
}

}  // namespace
}  // namespace kestrel
