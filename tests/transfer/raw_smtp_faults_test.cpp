// The SMTP client against a scripted peer: replies split across reads, garbage, dropped
// connections, stalls, refusals. In every case a message counts as sent only when the
// server accepted its text, and nothing is sent after the user said No.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "message/base64.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/password_store.h"
#include "tests/support/scripted_seams.h"
#include "tests/transfer/scripted_smtp_server.h"
#include "tests/transfer/smtp_test_outbox.h"
#include "transfer/raw_smtp.h"

namespace kestrel {
namespace {

using test::ScriptedSmtpServer;
using Lines = std::vector<std::string>;

// The expected dialogues are compared line by line, so the addresses here must match those spelled
// out in OneMessage. The sender carries a display name, which means the client has to take the
// bare address out of the angle brackets for MAIL.
const std::string kText =
    "From: Wang <w@example.test>\r\nTo: a@example.test\r\nSubject: hi\r\n\r\nbody\r\n";
// kText as the server reads it, split at the line ends: the empty entry is the blank line after
// the header, and the last "." is the end mark that the client adds. A change to kText has to be
// repeated here.
const Lines kTextLines = {
    "From: Wang <w@example.test>", "To: a@example.test", "Subject: hi", "", "body", "."};

// googletest builds a new fixture for each test, so outbox, prompt and records start fresh there.
// Rows looped over inside one test share them, which is why those loops clear sent before each
// run.
class SmtpFaults : public ::testing::Test {
 protected:
  // The scripted server must exist first, because its port is read here. The handlers capture the
  // fixture and write to sent and trace; a test that needs more than recording replaces a handler
  // after this call and then has to do its own recording.
  std::unique_ptr<TRawSMTP> Session(ScriptedSmtpServer& server, std::vector<int32_t> ids,
                                    TConnectionSecurity security = TConnectionSecurity::kNone) {
    auto session = std::make_unique<TRawSMTP>(pump, prompt, outbox.base(), std::move(ids));
    session->SetHost("127.0.0.1");
    session->SetEndpoint({security, server.port(), ""});
    session->SetTimeOut(2);
    session->SetClientName("client.test");
    session->OnMessageSent = [this](TRawSMTP&, int32_t id) { sent.push_back(id); };
    // The line arrives as a view, so it is copied into a string that can still be examined after
    // the run.
    session->OnCommandChange = [this](TSocketSession&, std::string_view line) {
      trace.emplace_back(line);
    };
    return session;
  }

  // The client's lines for one message of kText to a@example.test.
  static Lines OneMessage() {
    // Three commands and then the six lines of kTextLines, nine in total. There is no RSET or QUIT
    // here, so a test adds those itself where it expects them.
    Lines lines = {"MAIL FROM:<w@example.test>", "RCPT TO:<a@example.test>", "DATA"};
    lines.insert(lines.end(), kTextLines.begin(), kTextLines.end());
    return lines;
  }
  // Flattens the parts in order, so that an expected dialogue can be written as phases: greeting,
  // messages, QUIT.
  static Lines Join(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  }
  // MAIL, one RCPT per recipient, DATA and the text, all accepted.
  static std::vector<ScriptedSmtpServer::Step> AcceptOneMessage(int recipients = 1) {
    // The steps follow the order in which the client speaks. With two recipients the script has
    // five: MAIL, RCPT, RCPT, DATA and the text. The verdict on the text stays last, because
    // several tests swap steps.back() for a refusal, a delay or a stall.
    std::vector<ScriptedSmtpServer::Step> steps{ScriptedSmtpServer::Reply("250 ok\r\n")};
    for (int i = 0; i < recipients; ++i) steps.push_back(ScriptedSmtpServer::Reply("250 ok\r\n"));
    steps.push_back(ScriptedSmtpServer::Reply("354 go ahead\r\n"));
    // After 354 the client sends many lines with no reply between them, so this step takes the
    // whole text, where a Reply step answers a single command.
    steps.push_back(ScriptedSmtpServer::DataText("250 queued\r\n"));
    return steps;
  }
  static std::vector<ScriptedSmtpServer::Step> Script(
      std::initializer_list<std::vector<ScriptedSmtpServer::Step>> parts) {
    std::vector<ScriptedSmtpServer::Step> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  }
  static std::vector<ScriptedSmtpServer::Step> Greet() {
    // The greeting goes out before the client has said a word. The EHLO reply offers neither
    // STARTTLS nor AUTH nor 8BITMIME, so sessions on this script go straight to MAIL. The hyphen
    // in "250-" announces a further line and the space in "250 " marks the last.
    return {ScriptedSmtpServer::Greeting("220 ready\r\n"),
            ScriptedSmtpServer::Reply("250-scripted\r\n250 HELP\r\n")};
  }
  static std::vector<ScriptedSmtpServer::Step> Quit() {
    // Only runs that end normally reach QUIT. Scripts for runs that end in an exception leave this
    // step out.
    return {ScriptedSmtpServer::Reply("221 bye\r\n")};
  }

  // Sessions are local to the test bodies, so they are destroyed before these members, which they
  // and their handlers use.
  test::SmtpTestOutbox outbox;
  test::ScriptedPrompt prompt;
  test::CountingPump pump;
  // Ids in the order in which the client reported them as sent; the order matters where a run
  // holds two messages.
  std::vector<int32_t> sent;
  // Holds what the session shows of its dialogue, which is not quite what it sends: passwords are
  // masked, and a line naming the message appears among the commands.
  std::vector<std::string> trace;
};

// The greeting breaks inside a word and again between "22" and "0 ready", and the EHLO reply
// inside a code and a number. A client that took one read for one line, or one line for one reply,
// would send its next command too early or see a broken code.
TEST_F(SmtpFaults, RepliesSplitAcrossReadsAreReadWhole) {
  int32_t id = outbox.Add(kText);
  using Step = ScriptedSmtpServer::Step;
  // The greeting and the EHLO reply arrive in pieces cut inside lines and codes.
  ScriptedSmtpServer server(Script(
      {{Step{Step::TRead::kNothing, {"220-wel", "come\r\n22", "0 ready\r\n"}},
        ScriptedSmtpServer::Split({"250-scripted\r\n25", "0-SIZE 100", "0\r\n250 HELP\r\n"})},
       AcceptOneMessage(),
       Quit()}));
  auto session = Session(server, {id});
  std::vector<uint8_t> statuses;
  // Reads the status from the session at each change, so the list shows both the order of the
  // phases and whether one is reported twice.
  session->OnStatusChange = [&](TSocketSession& sender, std::string_view) {
    statuses.push_back(sender.Status());
  };
  session->SendRun();
  EXPECT_EQ(server.ReceivedLines(), Join({{"EHLO client.test"}, OneMessage(), {"QUIT"}}));
  EXPECT_EQ(sent, std::vector<int32_t>{id});
  // The comparison is exact: each phase appears once, in this order. kLoggingIn is reported
  // although no credentials were set.
  EXPECT_EQ(statuses, (std::vector<uint8_t>{mailstatus::kResolving, mailstatus::kConnecting,
                                            mailstatus::kLoggingIn, mailstatus::kSendingEnvelope,
                                            mailstatus::kSendingContent, mailstatus::kLoggingOut,
                                            mailstatus::kSendComplete}));
}

// "what?" has no three-digit code, so the client can't tell acceptance from refusal and asks the
// user. No ends the run with ECanceledError, and the server sees neither RCPT nor QUIT after the
// MAIL it answered.
TEST_F(SmtpFaults, GarbageReplyAnsweredNoSendsNothingMore) {
  int32_t id = outbox.Add(kText);
  ScriptedSmtpServer server(Script({Greet(), {ScriptedSmtpServer::Reply("what?\r\n")}}));
  auto session = Session(server, {id});
  // The answer has to be queued before the run, because the question comes up in the middle of
  // SendRun.
  prompt.Expect(msgresult::kNo);
  EXPECT_THROW(session->SendRun(), ECanceledError);
  EXPECT_EQ(server.ReceivedLines(), Lines({"EHLO client.test", "MAIL FROM:<w@example.test>"}));
  ASSERT_EQ(prompt.asked().size(), 1u);
  // The question quotes the server's line between the label and the request to go on. Both texts
  // are loaded from the table, so rewording them there does not break the test.
  EXPECT_EQ(prompt.asked()[0].text, std::string(LoadText(text::kLabelServerSays)) +
                                        "\r\nwhat?\r\n" +
                                        std::string(LoadText(text::kConfirmContinue)));
  EXPECT_EQ(prompt.asked()[0].buttons, msgbtn::kYesNo);
  EXPECT_EQ(session->Status(), mailstatus::kCanceled);
  EXPECT_TRUE(sent.empty());
}

// In each row the envelope is accepted and the connection then breaks before a complete verdict on
// the text. The third row is the subtle one: "250-queued" has an accepting code, but its hyphen
// promises another line that never comes, so it must not count as acceptance.
TEST_F(SmtpFaults, ConnectionLostAroundTheTextMarksNothingSent) {
  using Step = ScriptedSmtpServer::Step;
  struct Row {
    const char* name;
    std::vector<Step> fault;
  } rows[] = {
      {"closed after DATA",
       {ScriptedSmtpServer::Reply("250 ok\r\n"), ScriptedSmtpServer::Reply("250 ok\r\n"),
        ScriptedSmtpServer::CloseAfter(Step{Step::TRead::kLine, {}})}},
      {"closed after the text",
       {ScriptedSmtpServer::Reply("250 ok\r\n"), ScriptedSmtpServer::Reply("250 ok\r\n"),
        ScriptedSmtpServer::Reply("354 go ahead\r\n"),
        ScriptedSmtpServer::CloseAfter(Step{Step::TRead::kDataText, {}})}},
      {"half a reply, then closed",
       {ScriptedSmtpServer::Reply("250 ok\r\n"), ScriptedSmtpServer::Reply("250 ok\r\n"),
        ScriptedSmtpServer::Reply("354 go ahead\r\n"),
        ScriptedSmtpServer::CloseAfter(ScriptedSmtpServer::DataText("250-queued\r\n"))}},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The fixture lives through all three rows; without this, an id recorded in one row would make
    // the next ones fail too.
    sent.clear();
    int32_t id = outbox.Add(kText);
    ScriptedSmtpServer server(Script({Greet(), row.fault}));
    auto session = Session(server, {id});
    EXPECT_THROW(session->SendRun(), ESocketError);
    // The failed run must also leave the session disconnected, not holding a dead socket.
    EXPECT_FALSE(session->IsConnected());
    EXPECT_TRUE(sent.empty());
  }
}

TEST_F(SmtpFaults, StalledServerTimesOut) {
  int32_t id = outbox.Add(kText);
  // The server greets, reads EHLO and then stays silent with the connection open. No close reaches
  // the client, so only its own 2-second limit can end the wait.
  ScriptedSmtpServer server({ScriptedSmtpServer::Greeting("220 ready\r\n"),
                             ScriptedSmtpServer::StallAfter(ScriptedSmtpServer::Reply(""))});
  auto session = Session(server, {id});
  // A try block takes the place of EXPECT_THROW because the message is checked as well as the
  // type. ADD_FAILURE catches the case in which SendRun returns normally.
  try {
    session->SendRun();
    ADD_FAILURE() << "no time-out";
  } catch (const ETimedOutError& e) {
    EXPECT_EQ(e.Message(), LoadText(text::kErrorTimedOut));
  }
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(server.ReceivedLines(), Lines({"EHLO client.test"}));
}

// A server that scans the text before it accepts it answers long after the time-out
// setting (2 seconds here); the client waits as long as mail asks for the end of data.
TEST_F(SmtpFaults, SlowAcceptanceOfTheTextIsWaitedFor) {
  int32_t id = outbox.Add(kText);
  std::vector<ScriptedSmtpServer::Step> steps = AcceptOneMessage();
  // Only the verdict on the text is delayed, by 3000 milliseconds against a limit of 2000. If the
  // ordinary limit applied here, the run would end with a time-out although the server goes on to
  // accept the message.
  steps.back() = ScriptedSmtpServer::Slow(steps.back(), 3000);
  ScriptedSmtpServer server(Script({Greet(), steps, Quit()}));
  auto session = Session(server, {id});
  session->SendRun();
  EXPECT_EQ(sent, std::vector<int32_t>{id});
  EXPECT_EQ(session->Status(), mailstatus::kSendComplete);
}

// The first message is accepted and the second is refused for now at RCPT, which raises a question
// answered No. The first must already be reported by then: if marking waited for the end of the
// run, the cancellation would lose it and the message could be sent twice.
TEST_F(SmtpFaults, AcceptedMessageIsMarkedBeforeTheNextQuestion) {
  int32_t first = outbox.Add(kText);
  int32_t second = outbox.Add(kText);
  std::vector<ScriptedSmtpServer::Step> refused = {ScriptedSmtpServer::Reply("250 ok\r\n"),
                                                   ScriptedSmtpServer::Reply("450 busy\r\n")};
  ScriptedSmtpServer server(Script({Greet(), AcceptOneMessage(), refused}));
  auto session = Session(server, {first, second});
  // A count that this test can't reach, so the check against 0 at the end also fails if the
  // handler never ran.
  size_t questionsWhenMarked = 99;
  // Replaces the handler set in Session, so it has to record the id in sent itself. The number of
  // questions asked is read at this moment, because after the run it would be 1.
  session->OnMessageSent = [&](TRawSMTP&, int32_t id) {
    sent.push_back(id);
    questionsWhenMarked = prompt.asked().size();
    // Marked before the next message begins: its MAIL is not yet sent.
    EXPECT_EQ(trace.back().rfind("MAIL", 0), std::string::npos) << trace.back();
  };
  prompt.Expect(msgresult::kNo);
  EXPECT_THROW(session->SendRun(), ECanceledError);
  EXPECT_EQ(sent, std::vector<int32_t>{first});
  EXPECT_EQ(questionsWhenMarked, 0u);
}

// A 4xx verdict is a refusal for now, so the user is asked, unlike the 5xx verdicts further down.
// Yes gives up this message, which stays unsent, and goes on with the next one.
TEST_F(SmtpFaults, TextRefusedForNowAnsweredYesGoesOnWithTheNext) {
  int32_t first = outbox.Add(kText);
  int32_t second = outbox.Add(kText);
  std::vector<ScriptedSmtpServer::Step> refused = AcceptOneMessage();
  // Replaces the accepting verdict, so the envelope and the text still go through and only the
  // last reply refuses.
  refused.back() = ScriptedSmtpServer::DataText("451 4.3.0 try again later\r\n");
  ScriptedSmtpServer server(Script({Greet(), refused, AcceptOneMessage(), Quit()}));
  auto session = Session(server, {first, second});
  prompt.Expect(msgresult::kYes);
  session->SendRun();
  // No RSET stands between the two messages: the reply to the text has already ended the first
  // transaction, whatever its code.
  EXPECT_EQ(server.ReceivedLines(),
            Join({{"EHLO client.test"}, OneMessage(), OneMessage(), {"QUIT"}}));
  EXPECT_EQ(sent, std::vector<int32_t>{second});
  EXPECT_EQ(session->Status(), mailstatus::kSendComplete);
}

// The refusal comes at DATA, when the server has already accepted MAIL and RCPT. The transaction
// is therefore still open and the client has to send RSET, which the fourth reply of the script
// answers, before it says QUIT.
TEST_F(SmtpFaults, DataRefusedForNowAnsweredYesNeverSendsTheText) {
  int32_t id = outbox.Add(kText);
  ScriptedSmtpServer server(Script(
      {Greet(),
       {ScriptedSmtpServer::Reply("250 ok\r\n"), ScriptedSmtpServer::Reply("250 ok\r\n"),
        ScriptedSmtpServer::Reply("451 not now\r\n"), ScriptedSmtpServer::Reply("250 reset\r\n")},
       Quit()}));
  auto session = Session(server, {id});
  prompt.Expect(msgresult::kYes);
  session->SendRun();
  // Lines of the text would have reached the server as commands.
  EXPECT_EQ(server.ReceivedLines(), Lines({"EHLO client.test", "MAIL FROM:<w@example.test>",
                                           "RCPT TO:<a@example.test>", "DATA", "RSET", "QUIT"}));
  EXPECT_TRUE(sent.empty());
}

// A refusal for good holds back that message only: no question, its reason reported, and
// the next message goes.
TEST_F(SmtpFaults, MessageRefusedForGoodIsReportedAndTheNextSent) {
  using Step = ScriptedSmtpServer::Step;
  const Step ok = ScriptedSmtpServer::Reply("250 ok\r\n");
  // Answers the RSET that clears a half-finished envelope. The row refused after its text has no
  // such step, because that transaction is already over.
  const Step reset = ScriptedSmtpServer::Reply("250 reset\r\n");
  const std::string twoRecipients =
      "From: Wang <w@example.test>\r\nTo: a@example.test, b@example.test\r\nSubject: hi\r\n"
      "\r\nbody\r\n";
  // The second RCPT is sent even when the first was refused, so both refusals can be collected for
  // the report.
  const Lines envelopeOfTwo = {"MAIL FROM:<w@example.test>", "RCPT TO:<a@example.test>",
                               "RCPT TO:<b@example.test>"};
  // The reason is the server's reply with its inner line breaks but without the last one. When
  // both recipients are refused the replies are joined, giving "550 no a\r\n553 no b". When one of
  // two is refused the message is held back whole, not delivered to the other alone.
  struct Row {
    const char* name;
    std::string text;
    std::vector<Step> fault;
    Lines lines;  // what the client sends for the refused message
    std::string reason;
  } rows[] = {
      {"at MAIL",
       kText,
       {ScriptedSmtpServer::Reply("550 5.7.1 sender refused\r\n"), reset},
       {"MAIL FROM:<w@example.test>", "RSET"},
       "550 5.7.1 sender refused"},
      {"every recipient",
       twoRecipients,
       {ok, ScriptedSmtpServer::Reply("550 no a\r\n"), ScriptedSmtpServer::Reply("553 no b\r\n"),
        reset},
       Join({envelopeOfTwo, {"RSET"}}),
       "550 no a\r\n553 no b"},
      {"one of two recipients",
       twoRecipients,
       {ok, ok, ScriptedSmtpServer::Reply("550-no such\r\n550 user b\r\n"), reset},
       Join({envelopeOfTwo, {"RSET"}}),
       "550-no such\r\n550 user b"},
      {"at DATA",
       kText,
       {ok, ok, ScriptedSmtpServer::Reply("554 no valid recipients\r\n"), reset},
       {"MAIL FROM:<w@example.test>", "RCPT TO:<a@example.test>", "DATA", "RSET"},
       "554 no valid recipients"},
      {"after the text",
       kText,
       {ok, ok, ScriptedSmtpServer::Reply("354 go ahead\r\n"),
        ScriptedSmtpServer::DataText("554 5.7.1 spam\r\n")},
       OneMessage(),
       "554 5.7.1 spam"},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(row.name);
    sent.clear();
    const int32_t refused = outbox.Add(row.text);
    const int32_t next = outbox.Add(kText);
    // The next message is accepted in full after each fault. If the client had left the envelope
    // open or missed a reply, the steps would fall out of line and the comparison below would show
    // it.
    ScriptedSmtpServer server(Script({Greet(), row.fault, AcceptOneMessage(), Quit()}));
    auto session = Session(server, {refused, next});
    std::vector<std::pair<int32_t, std::string>> refusals;
    session->OnMessageRefused = [&](TRawSMTP&, int32_t id, std::string_view reason) {
      refusals.emplace_back(id, reason);
    };
    session->SendRun();
    EXPECT_EQ(server.ReceivedLines(),
              Join({{"EHLO client.test"}, row.lines, OneMessage(), {"QUIT"}}));
    // One report for the refused message, even in the row where two recipients were refused, and
    // none for the message that follows.
    EXPECT_EQ(refusals, (std::vector<std::pair<int32_t, std::string>>{{refused, row.reason}}));
    EXPECT_EQ(sent, std::vector<int32_t>{next});
    EXPECT_TRUE(prompt.asked().empty());
    EXPECT_EQ(session->Status(), mailstatus::kSendComplete);
  }
}

// A message queued with a recipient that is no address never reaches the server.
TEST_F(SmtpFaults, UnsendableRecipientIsRefusedBeforeTheServerSeesIt) {
  const int32_t refused =
      outbox.Add("From: w@example.test\r\nTo: <not an address>\r\nSubject: x\r\n\r\nx\r\n");
  const int32_t next = outbox.Add(kText);
  // The script has replies for one message only. The refused one must therefore cost no command at
  // all, not even a MAIL followed by RSET.
  ScriptedSmtpServer server(Script({Greet(), AcceptOneMessage(), Quit()}));
  auto session = Session(server, {refused, next});
  std::vector<int32_t> refusals;
  session->OnMessageRefused = [&](TRawSMTP&, int32_t id, std::string_view) {
    refusals.push_back(id);
  };
  session->SendRun();
  EXPECT_EQ(server.ReceivedLines(), Join({{"EHLO client.test"}, OneMessage(), {"QUIT"}}));
  EXPECT_EQ(refusals, std::vector<int32_t>{refused});
  EXPECT_EQ(sent, std::vector<int32_t>{next});
}

// A message with no To, CC or BCC stops the whole run with an exception, whereas the malformed
// recipient in the test above holds back its own message only.
TEST_F(SmtpFaults, SecondMessageWithoutRecipientsEndsTheRun) {
  int32_t first = outbox.Add(kText);
  int32_t second = outbox.Add("From: w@example.test\r\nSubject: none\r\n\r\nx\r\n");
  ScriptedSmtpServer server(Script({Greet(), AcceptOneMessage()}));
  auto session = Session(server, {first, second});
  try {
    session->SendRun();
    ADD_FAILURE() << "the run went on";
  } catch (const ERawSmtpError& e) {
    EXPECT_EQ(e.Message(), LoadText(text::kErrorNoRecipientGiven));
  }
  // The first message was accepted before the run failed: it counts as sent.
  EXPECT_EQ(sent, std::vector<int32_t>{first});
  // No second MAIL appears, so the recipients are checked before the envelope is opened. No QUIT
  // follows either.
  EXPECT_EQ(server.ReceivedLines(), Join({{"EHLO client.test"}, OneMessage()}));
}

TEST_F(SmtpFaults, MissingMessageEndsTheRun) {
  int32_t deleted = outbox.Add(kText);
  // The id stays known to the test but now names a deleted message, which has to give a different
  // error from an id that is not in the box.
  outbox.box().DeleteMessage(deleted);
  struct Row {
    int32_t id;
    std::string message;
  } rows[] = {{42, LoadFormat(text::kErrorMessageNotFound, {42})},
              {deleted, std::string(LoadText(text::kErrorMessageDeleted))}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    ScriptedSmtpServer server(Greet());
    auto session = Session(server, {row.id});
    try {
      session->SendRun();
      ADD_FAILURE() << "the run went on";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), row.message);
    }
    // EHLO has already gone out, so the missing message comes to light only after the session is
    // open, and it stops the run before MAIL.
    EXPECT_EQ(server.ReceivedLines(), Lines({"EHLO client.test"}));
  }
}

// Servers without the extended greeting answer EHLO with an error. The client must take that 502
// as a reason to try HELO on the same connection, not as a refusal of the session.
TEST_F(SmtpFaults, EhloRefusedFallsBackToHelo) {
  int32_t id = outbox.Add(kText);
  ScriptedSmtpServer server(Script({{ScriptedSmtpServer::Greeting("220 old\r\n"),
                                     ScriptedSmtpServer::Reply("502 what is EHLO\r\n"),
                                     ScriptedSmtpServer::Reply("250 hello\r\n")},
                                    AcceptOneMessage(),
                                    Quit()}));
  auto session = Session(server, {id});
  session->SendRun();
  EXPECT_EQ(server.ReceivedLines(),
            Join({{"EHLO client.test", "HELO client.test"}, OneMessage(), {"QUIT"}}));
  EXPECT_EQ(sent, std::vector<int32_t>{id});
}

TEST_F(SmtpFaults, StartTlsRequiredButNotOfferedSendsNoPassword) {
  int32_t id = outbox.Add(kText);
  // AUTH is offered and credentials are set below, so a login would be possible. The only thing in
  // its way is the missing STARTTLS, and the client must stop there because the password would
  // otherwise cross the network unencrypted.
  ScriptedSmtpServer server(
      {ScriptedSmtpServer::Greeting("220 ready\r\n"),
       ScriptedSmtpServer::Reply("250-scripted\r\n250 AUTH PLAIN LOGIN\r\n")});
  auto session = Session(server, {id}, TConnectionSecurity::kStartTls);
  session->SetCredentials("test", "secret");
  try {
    session->SendRun();
    ADD_FAILURE() << "the run went on";
  } catch (const ERawSmtpError& e) {
    EXPECT_EQ(e.Message(), LoadFormat(text::kErrorNoStartTls, {"127.0.0.1"}));
  }
  EXPECT_EQ(server.ReceivedLines(), Lines({"EHLO client.test"}));
}

TEST_F(SmtpFaults, AuthLoginWhenOnlyLoginIsOffered) {
  int32_t id = outbox.Add(kText);
  // With PLAIN not on offer the client has to use the LOGIN dialogue: two 334 replies ask in turn
  // for the user name and the password, and each is answered with one line of Base64.
  ScriptedSmtpServer server(
      Script({{ScriptedSmtpServer::Greeting("220 ready\r\n"),
               ScriptedSmtpServer::Reply("250-scripted\r\n250 AUTH LOGIN\r\n"),
               ScriptedSmtpServer::Reply("334 VXNlcm5hbWU6\r\n"),
               ScriptedSmtpServer::Reply("334 UGFzc3dvcmQ6\r\n"),
               ScriptedSmtpServer::Reply("235 2.7.0 ok\r\n")},
              AcceptOneMessage(),
              Quit()}));
  auto session = Session(server, {id});
  session->SetCredentials("test", "secret");
  session->SendRun();
  EXPECT_EQ(server.ReceivedLines(), Join({{"EHLO client.test", "AUTH LOGIN",
                                           EncodeBase64Text("test"), EncodeBase64Text("secret")},
                                          OneMessage(),
                                          {"QUIT"}}));
  // The server did receive the encoded password, as checked above, but the trace shown to the user
  // must not hold it. Base64 is easily reversed, so the encoded form is looked for as well as the
  // plain one.
  for (const std::string& line : trace) {
    EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    EXPECT_EQ(line.find(EncodeBase64Text("secret")), std::string::npos) << line;
  }
}

// Login on, no password: the session asks, as for a POP3 account, before any message.
TEST_F(SmtpFaults, MissingPasswordIsAskedFor) {
  int32_t id = outbox.Add(kText);
  // The length is given because the text begins with a zero byte, at which the constructor would
  // otherwise stop and yield an empty string. It counts 1 + 4 + 1 + 5 = 11 bytes: zero, "test",
  // zero, "typed".
  const std::string plain = EncodeBase64Text(std::string("\0test\0typed", 11));
  // login is the third argument of SetCredentials, and answer is what the password handler
  // returns, true for a typed password and false for a cancelled question.
  struct Row {
    const char* name;
    bool login;
    bool answer;
    Lines expected;
  } rows[] = {
      {"typed: used for the login", true, true,
       Join({{"EHLO client.test", "AUTH PLAIN " + plain}, OneMessage(), {"QUIT"}})},
      {"cancelled: nothing more is sent", true, false, {"EHLO client.test"}},
      {"login off: no question, no login", false, true,
       Join({{"EHLO client.test"}, OneMessage(), {"QUIT"}})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<ScriptedSmtpServer::Step> steps = {
        ScriptedSmtpServer::Greeting("220 ready\r\n"),
        ScriptedSmtpServer::Reply("250-scripted\r\n250 AUTH PLAIN\r\n")};
    // The client sends AUTH only when login is on and a password was typed. An extra 235 step in
    // the other rows would shift the later replies by one.
    if (row.login && row.answer) steps.push_back(ScriptedSmtpServer::Reply("235 ok\r\n"));
    ScriptedSmtpServer server(row.answer ? Script({steps, AcceptOneMessage(), Quit()}) : steps);
    auto session = Session(server, {id});
    session->SetCredentials("test", "", row.login);
    std::vector<std::string> asked;
    // The password is filled in even when the handler returns false, so the cancelled row also
    // shows that the session goes by the return value and not by the text left behind.
    session->OnPassword = [&](TRawSMTP&, std::string_view address, std::string& password, bool&) {
      asked.emplace_back(address);
      password = "typed";
      return row.answer;
    };
    if (row.answer) {
      session->SendRun();
    } else {
      EXPECT_THROW(session->SendRun(), ECanceledError);
    }
    // Exactly one question, naming the account together with its server; with login off there is
    // none, even though the password is empty.
    EXPECT_EQ(asked, row.login ? Lines({AccountOnServer("test", "127.0.0.1")}) : Lines());
    EXPECT_EQ(server.ReceivedLines(), row.expected);
  }
}

// Commas separate addresses only outside names. Here one stands in a quoted sender, one in a
// quoted recipient and one is hidden as =2C in an encoded word; splitting before the names are
// parsed, or after decoding them, would give false recipients.
TEST_F(SmtpFaults, EnvelopeFromNamesHoldingCommas) {
  int32_t id = outbox.Add(
      "From: \"Wang, Wu\" <w@example.test>\r\n"
      "To: =?GB2312?Q?Li=2C_Si?= <a@example.test>,\r\n \"Zhang, San\" <b@example.test>\r\n"
      "Subject: s\r\n\r\nx\r\n");
  ScriptedSmtpServer server(Script({Greet(), AcceptOneMessage(2), Quit()}));
  auto session = Session(server, {id});
  session->SendRun();
  Lines lines = server.ReceivedLines();
  // The range below runs from entry 1 to entry 3, past the EHLO at 0. The assertion stops the test
  // before those iterators could point beyond a shorter list.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(Lines(lines.begin() + 1, lines.begin() + 4),
            Lines({"MAIL FROM:<w@example.test>", "RCPT TO:<a@example.test>",
                   "RCPT TO:<b@example.test>"}));
}

TEST_F(SmtpFaults, BlindCopyOnlyMessage) {
  int32_t id = outbox.Add(
      "From: w@example.test\r\nBCC: hidden@example.test,\r\n more@example.test\r\n"
      "Subject: s\r\n\r\n.x\r\n");
  ScriptedSmtpServer server(Script({Greet(), AcceptOneMessage(2), Quit()}));
  auto session = Session(server, {id});
  session->SendRun();
  // The blind recipients, one of them on a folded line, appear as RCPT commands but in no line of
  // the text. The body line ".x" travels as "..x", because a leading dot is doubled so that it
  // can't be taken for the end mark.
  EXPECT_EQ(server.ReceivedLines(),
            Lines({"EHLO client.test", "MAIL FROM:<w@example.test>",
                   "RCPT TO:<hidden@example.test>", "RCPT TO:<more@example.test>", "DATA",
                   "From: w@example.test", "Subject: s", "", "..x", ".", "QUIT"}));
  EXPECT_NE(std::find(trace.begin(), trace.end(), "<No To>: s"), trace.end());
}

// The end mark is what tells the server to accept a message. A cancelled text must break off
// without it, or the server would deliver a truncated message as if it were whole.
TEST_F(SmtpFaults, CancelWhileTheTextGoesSendsNoEnd) {
  std::string big = "From: w@example.test\r\nTo: a@example.test\r\nSubject: big\r\n\r\n";
  while (big.size() < 1000000) big += std::string(70, 'z') + "\r\n";
  int32_t id = outbox.Add(big);
  std::vector<ScriptedSmtpServer::Step> steps = AcceptOneMessage();
  // The server replies nothing to the text, so a client that missed the cancellation could not
  // finish the run successfully.
  steps.back() = ScriptedSmtpServer::StallAfter(ScriptedSmtpServer::DataText(""));
  ScriptedSmtpServer server(Script({Greet(), steps}));
  auto session = Session(server, {id});
  int pumpsInText = 0;
  // Counts only the pumps made while the text is being sent and cancels at the third, when part of
  // it is on its way. The message of about a million bytes leaves plenty of text unsent at that
  // point.
  pump.onPump = [&](int) {
    if (session->Status() == mailstatus::kSendingContent && ++pumpsInText == 3) session->Cancel();
  };
  EXPECT_THROW(session->SendRun(), ECanceledError);
  EXPECT_TRUE(sent.empty());
  const std::string& received = server.Received();
  EXPECT_LT(received.size(), big.size());
  EXPECT_EQ(received.find("\r\n.\r\n"), std::string::npos);  // the server never saw an end
}

TEST_F(SmtpFaults, EnvelopeFromEncodedNamesAndComments) {
  int32_t id = outbox.Add(
      "From: =?GB2312?B?zfXO5w==?= <w@example.test>, other@example.test\r\n"
      "To: =?GB2312?B?wO7LxA==?= <a@example.test>\r\nCC: c@example.test (Li)\r\n"
      "Subject: s\r\n\r\nx\r\n");
  ScriptedSmtpServer server(Script({Greet(), AcceptOneMessage(2), Quit()}));
  auto session = Session(server, {id});
  session->SendRun();
  Lines lines = server.ReceivedLines();
  ASSERT_GE(lines.size(), 4u);
  // One reverse path: the first address of the From field.
  EXPECT_EQ(Lines(lines.begin() + 1, lines.begin() + 4),
            Lines({"MAIL FROM:<w@example.test>", "RCPT TO:<a@example.test>",
                   "RCPT TO:<c@example.test>"}));
  EXPECT_EQ(sent, std::vector<int32_t>{id});
  // The envelope as read from the header: encoded words decoded, items as written.
  EXPECT_EQ(session->MailFrom(), "\xCD\xF5\xCE\xE7 <w@example.test>, other@example.test");
  // Unlike MailFrom, the recipient lists keep encoded words undecoded, and the comment after the
  // CC address stays too, although RCPT used the bare addresses.
  EXPECT_EQ(session->ToList(), Lines({"=?GB2312?B?wO7LxA==?= <a@example.test>"}));
  EXPECT_EQ(session->CcList(), Lines({"c@example.test (Li)"}));
  EXPECT_TRUE(session->BccList().empty());
  EXPECT_EQ(session->MailSubject(), "s");
}

}  // namespace
}  // namespace kestrel
