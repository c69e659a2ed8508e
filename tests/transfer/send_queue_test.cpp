// The send run over the outbox of a real mail directory, against the SMTP test server:
// which messages go, how they are marked, and that none is sent twice after a failed run.

#include "transfer/send_queue.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "settings/password_store.h"
#include "app/system_manager.h"
#include "settings/window_hub.h"
#include "message/msg_encode.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "store/idx_file.h"
#include "store/mail_head.h"
#include "store/send_refusals.h"
#include "settings/file_io.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/temp_dir.h"
#include "tests/transfer/smtp_test_server.h"
#include "transfer/raw_smtp.h"

namespace kestrel {
namespace {

using Note = test::RecordingHub::Note;

// Finds a password by host and account alone, joined by a space, and leaves the slot's key out of
// the lookup. Every slot asked for is kept in read, so a test can check the key, or that no
// password was asked for at all.
class MemoryPasswords : public TPasswordStore {
 public:
  std::string Read(const TPasswordSlot& slot) override {
    read.push_back(slot);
    auto found = passwords.find(slot.host + " " + slot.account);
    return found == passwords.end() ? std::string() : found->second;
  }
  void Save(const TPasswordSlot& slot, std::string_view password) override {
    passwords[slot.host + " " + slot.account] = std::string(password);
  }
  std::map<std::string, std::string> passwords;
  std::vector<TPasswordSlot> read;
};

// Gives each test a settings file and an outbox in a temporary directory, and a sender address of
// its own by which its deliveries are picked out at the server. Tests fill the outbox with Add,
// run a queue, then compare StateOf with DeliveredSubjects.
class SendQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server.Load()) GTEST_SKIP() << "the SMTP test server is not running (ctest starts it)";
    from = server.UniqueSender("w");
    WriteSettings("127.0.0.1");
  }

  // Replaces the manager, so call it before building a queue on *manager. The outbox files are not
  // touched, so messages added earlier stay. The password is filed under the account "test", so
  // the lookup finds it only while SMTP_USER has that value.
  void WriteSettings(const std::string& smtpHost) {
    dir.Write("kestrel.ini",
              "[System]\r\nInitialized=1\r\nmailroot=" + dir.path() +
                  "\r\ninbox=in\r\noutbox=out\r\ntrashbox=trash\r\naddressbox=address\r\n"
                  "[Connection]\r\nSMTPHost=" +
                  smtpHost +
                  "\r\nSMTPSecurity=STARTTLS\r\n"
                  "SMTPPort=" +
                  std::to_string(server.Port()) + "\r\nCAFile=" + server.Ca() +
                  "\r\nPOP3Account=" + server.Value("SMTP_USER") + "\r\n");
    manager = std::make_unique<TSystemManager>(dir.File("kestrel.ini"), hub, prompt);
    passwords.passwords["127.0.0.1 test"] = server.Value("SMTP_PASSWORD");
  }

  // AppendMessage replaces kNoMessage in the head with the number it gives the message, and that
  // number is what the tests use from then on.
  int32_t Add(const std::string& subject, uint8_t state, const std::string& to = "a@example.test") {
    TMailHead head;
    head.number = kNoMessage;
    head.state = state;
    TMemoryStream text("From: " + from + "\r\nTo: " + to + "\r\nSubject: " + subject +
                       "\r\n\r\nbody of " + subject + "\r\n");
    TMailBox(dir.File("out")).AppendMessage(head, text);
    return head.number;
  }

  // Opens the mailbox anew on each call, so the state comes from the store and not from an object
  // the queue holds; 0xFF means the head could not be read.
  uint8_t StateOf(int32_t id) {
    TMailHead head;
    return TMailBox(dir.File("out")).ReadHead(id, head) ? head.state : 0xFF;
  }

  std::vector<std::string> DeliveredSubjects() {
    std::vector<std::string> subjects;
    for (const test::SmtpDelivery& delivery : server.DeliveriesFrom(from)) {
      size_t at = delivery.text.find("Subject: ");
      // 9 is the length of "Subject: ". With the field at 40 and its CR LF at 54, the length is 54
      // - 40 - 9 = 5, which is "first".
      subjects.push_back(delivery.text.substr(at + 9, delivery.text.find("\r\n", at) - at - 9));
    }
    return subjects;
  }

  test::SmtpTestServer server;
  test::TempDir dir;
  test::RecordingHub hub;
  test::ScriptedPrompt prompt;
  MemoryPasswords passwords;
  std::unique_ptr<TSystemManager> manager;
  std::string from;
};

// Mixes the three states so that the saved and the already sent message lie between the two queued
// ones: the run must skip them and still reach the last.
TEST_F(SendQueueTest, SendsEveryQueuedMessageAndMarksItSent) {
  int32_t first = Add("first", sendstate::kQueued);
  int32_t saved = Add("saved", sendstate::kSaved);
  int32_t old = Add("old", sendstate::kSent);
  int32_t last = Add("last", sendstate::kQueued);
  bool flagDuringRun = false;
  // The callback is handed the session and has to call SendRun itself, or nothing would be sent.
  // That makes it the place to see the sending flag while the run is under way.
  TSendQueue queue(*manager, passwords, TNullPump::Instance(), [&](TRawSMTP& session) {
    flagDuringRun = manager->CheckState().sending;
    session.SendRun();
  });
  EXPECT_EQ(queue.QueuedMessages(), (std::vector<int32_t>{first, last}));
  queue.SendQueue();

  EXPECT_EQ(DeliveredSubjects(), (std::vector<std::string>{"first", "last"}));
  EXPECT_EQ(StateOf(first), sendstate::kSent);
  EXPECT_EQ(StateOf(last), sendstate::kSent);
  EXPECT_EQ(StateOf(saved), sendstate::kSaved);
  EXPECT_EQ(StateOf(old), sendstate::kSent);
  EXPECT_TRUE(flagDuringRun);
  EXPECT_FALSE(manager->CheckState().sending);
  // The password came from the store, for the SMTP host and the account.
  ASSERT_FALSE(passwords.read.empty());
  EXPECT_EQ(passwords.read[0].host, "127.0.0.1");
  EXPECT_EQ(passwords.read[0].account, "test");
  EXPECT_EQ(passwords.read[0].key, "SMTPPassword");
  // Each message was announced as changed once it was sent.
  size_t announced = 0;
  // The hub records other kinds of note too, so those are passed over; the count of 2 matches one
  // announcement for each message sent.
  for (const auto& call : hub.calls) {
    if (call.note != Note::kUpdateMsgsDisplay) continue;
    EXPECT_EQ(call.change, TMsgsChange::kChanged);
    EXPECT_EQ(call.mailbox, LoadText(text::kOutbox));
    ++announced;
  }
  EXPECT_EQ(announced, 2u);
}

// A refusal for want of a login counts against the message, not the run: SendQueue returns
// normally, the message stays queued and its reason is stored.
TEST_F(SendQueueTest, WithLoginTurnedOffNoPasswordIsReadOrSent) {
  manager->Setup().Write(setting::kSMTPAuth, false);
  manager->Setup().Reopen();
  int32_t queued = Add("no login", sendstate::kQueued);
  TSendQueue queue(*manager, passwords, TNullPump::Instance());
  // The server insists on a login and refuses the message; the run says so.
  prompt.Expect(msgresult::kOK);
  queue.SendQueue();
  EXPECT_TRUE(passwords.read.empty());
  EXPECT_EQ(StateOf(queued), sendstate::kQueued);
  EXPECT_TRUE(DeliveredSubjects().empty());
  ASSERT_EQ(prompt.asked().size(), 1u);
  EXPECT_EQ(prompt.asked()[0].kind, TMsgKind::kWarning);
  // rfind with position 0 can match only at the start, so this checks that the stored reason
  // begins with the reply code.
  EXPECT_EQ(TSendRefusals(dir.File("out")).Find(queued).rfind("530 ", 0), 0u);
}

// The stored text less the header fields that stay at home, by a rule of the test's own:
// the BCC and X-OwlAttach lines and the lines that continue them.
std::string WithoutLocalFields(const std::string& stored) {
  std::string out;
  bool inHeader = true;
  bool dropping = false;
  for (size_t at = 0; at < stored.size();) {
    // Steps past the CR LF, so the text must end in one: a last line without it would not be cut
    // correctly.
    size_t end = stored.find("\r\n", at) + 2;
    std::string line = stored.substr(at, end - at);
    at = end;
    // The blank line clears inHeader before the test below, so it is kept even after a dropped
    // field, and body lines that begin with "BCC:" are kept too.
    if (inHeader && line == "\r\n") inHeader = false;
    // A continuation shares the fate of its field: after a dropped "BCC: a," the line " b" goes
    // too, while one after "To: a," is kept.
    if (inHeader && line[0] == ' ' && dropping) continue;
    dropping = inHeader && (line.rfind("BCC:", 0) == 0 || line.rfind("X-OwlAttach:", 0) == 0);
    if (!dropping) out += line;
  }
  return out;
}

// Follows one message from the encoder through the store to the server, and compares what arrived
// with what was stored, less the local fields.
TEST_F(SendQueueTest, EncodedMessageWithAttachmentsAndBlindCopy) {
  std::string binary;
  // 131 is odd, so each run of 256 bytes holds every byte value once: 0, 131, 6, 137 and so on.
  // CR, LF, NUL and bytes above 127 all occur in the attachment.
  for (int i = 0; i < 300000; ++i) binary += static_cast<char>((i * 131) & 0xFF);
  TMailHead head;
  head.number = kNoMessage;
  head.state = sendstate::kQueued;
  head.priority = priority::kHigh;
  TMsgEncode encoder(dir.File("out"), head, manager->Setup(), prompt);
  encoder.From = "Wang <" + from + ">";
  encoder.ToLines = {"a@example.test, b@example.test"};
  encoder.CcLines = {"c@example.test"};
  encoder.BccLines = {"hidden@example.test, secret@example.test"};
  encoder.Subject = "\xB2\xE2\xCA\xD4";  // GB2312
  // Lines that begin with a dot matter because SMTP doubles that dot in transit and the receiver
  // takes it off again; a lone dot would otherwise end the message.
  encoder.BodyLines = {"\xC4\xE3\xBA\xC3", ".", ".x", std::string(300, 'y')};
  encoder.AttachmentFiles = {dir.Write("notes.txt", "line one\r\n.line two\r\n"),
                             dir.Write("data.bin", binary)};
  encoder.Encode(true);
  TMemoryStream stored;
  ASSERT_TRUE(TMailBox(dir.File("out")).ReadMessage(encoder.Head.number, stored));
  // Both fields must be in the stored text first, or their absence from the delivery would prove
  // nothing.
  ASSERT_NE(stored.Bytes().find("\r\nBCC: "), std::string::npos);
  ASSERT_NE(stored.Bytes().find("\r\nX-OwlAttach: "), std::string::npos);

  TSendQueue queue(*manager, passwords, TNullPump::Instance());
  queue.SendQueue();

  std::vector<test::SmtpDelivery> got = server.DeliveriesFrom(from);
  ASSERT_EQ(got.size(), 1u);
  // The blind recipients are named in the envelope although the BCC field does not travel.
  EXPECT_EQ(got[0].recipients,
            "a@example.test,b@example.test,c@example.test,hidden@example.test,"
            "secret@example.test");
  EXPECT_EQ(got[0].authUser, "test");
  // Compared inside EXPECT_TRUE so that a mismatch does not print the whole message, which holds a
  // 300000 byte attachment.
  EXPECT_TRUE(got[0].text == WithoutLocalFields(stored.Bytes())) << "other bytes arrived";
  EXPECT_EQ(got[0].text.find("hidden@"), std::string::npos);
  EXPECT_EQ(got[0].text.find("notes.txt,"), std::string::npos);
  EXPECT_EQ(StateOf(encoder.Head.number), sendstate::kSent);
}

// The middle message has no To field, so the run throws there. The first was marked sent before
// that, so a later run will not repeat it; the last was never reached and stays queued.
TEST_F(SendQueueTest, FailedRunLeavesOnlyTheUnsentQueued) {
  int32_t first = Add("first", sendstate::kQueued);
  TMailHead head;
  head.number = kNoMessage;
  head.state = sendstate::kQueued;
  TMemoryStream noRecipient("From: " + from + "\r\nSubject: none\r\n\r\nx\r\n");
  TMailBox(dir.File("out")).AppendMessage(head, noRecipient);
  int32_t last = Add("last", sendstate::kQueued);
  TSendQueue queue(*manager, passwords, TNullPump::Instance());
  EXPECT_THROW(queue.SendQueue(), ERawSmtpError);
  EXPECT_EQ(StateOf(first), sendstate::kSent);
  EXPECT_EQ(StateOf(head.number), sendstate::kQueued);
  EXPECT_EQ(StateOf(last), sendstate::kQueued);
  // The flag has to be cleared on the way out of an exception as well.
  EXPECT_FALSE(manager->CheckState().sending);
  EXPECT_EQ(DeliveredSubjects(), (std::vector<std::string>{"first"}));
}

// A message refused for good keeps its reason until a later run sends it; the others go.
TEST_F(SendQueueTest, RefusedMessageKeepsItsReasonUntilItIsSent) {
  // Built from the unique sender, so the rejection is tied to this test's own address.
  std::string refused = "refused-" + from;
  server.RejectRecipient(refused);
  int32_t first = Add("first", sendstate::kQueued);
  int32_t held = Add("held", sendstate::kQueued, refused);
  int32_t last = Add("last", sendstate::kQueued);
  TSendQueue queue(*manager, passwords, TNullPump::Instance());
  prompt.Expect(msgresult::kOK);
  queue.SendQueue();
  EXPECT_EQ(DeliveredSubjects(), (std::vector<std::string>{"first", "last"}));
  EXPECT_EQ(StateOf(first), sendstate::kSent);
  EXPECT_EQ(StateOf(held), sendstate::kQueued);
  EXPECT_EQ(StateOf(last), sendstate::kSent);
  const std::string reason = TSendRefusals(dir.File("out")).Find(held);
  EXPECT_EQ(reason.rfind("550 ", 0), 0u) << reason;
  ASSERT_EQ(prompt.asked().size(), 1u);
  // The counts are 2 sent and 1 refused, followed by a line with the subject and the stored reason
  // of the refused message.
  EXPECT_EQ(prompt.asked()[0].text,
            LoadFormat(text::kResultSentAndRefused, {int64_t{2}, int64_t{1}}) + "\r\n" +
                LoadFormat(text::kRefusedMessageLine,
                           {std::string_view("held"), std::string_view(reason)}));

  // Put right as the compose window does (the same message, now to a recipient the
  // server takes), it goes.
  TMailHead rewritten;
  ASSERT_TRUE(TMailBox(dir.File("out")).ReadHead(held, rewritten));
  TMsgEncode encoder(dir.File("out"), rewritten, manager->Setup(), prompt);
  encoder.From = from;
  encoder.ToLines = {"b@example.test"};
  encoder.Subject = "held";
  encoder.Encode(true);
  // The head read from the outbox carries its number into the encoder, so the message is rewritten
  // in place; under a new number the old reason would not belong to it.
  ASSERT_EQ(encoder.Head.number, held);
  // No message has this number. The run must drop such an entry as well, or the refusals file
  // checked for below would remain.
  TSendRefusals(dir.File("out")).Set(held + 100, "550 of a message since deleted");
  queue.SendQueue();
  EXPECT_EQ(StateOf(held), sendstate::kSent);
  EXPECT_EQ(TSendRefusals(dir.File("out")).Find(held), "");
  EXPECT_FALSE(FileExists(dir.File("out") + ".RFS"));
}

// With no server name a run that tried to connect would throw, as the next test shows; getting the
// notice instead proves that the empty outbox is noticed first.
TEST_F(SendQueueTest, NothingQueuedMakesNoConnection) {
  Add("saved", sendstate::kSaved);
  WriteSettings("");  // a connection attempt would fail: no server name
  TSendQueue queue(*manager, passwords, TNullPump::Instance());
  prompt.Expect(msgresult::kOK);
  queue.SendQueue();
  ASSERT_EQ(prompt.asked().size(), 1u);
  EXPECT_EQ(prompt.asked()[0].text, LoadText(text::kNoticeNoMessagesWaitingOutbox));
  EXPECT_EQ(prompt.asked()[0].kind, TMsgKind::kInformation);
}

TEST_F(SendQueueTest, NoServerNameEndsTheRunAtOnce) {
  int32_t id = Add("first", sendstate::kQueued);
  WriteSettings("");
  TSendQueue queue(*manager, passwords, TNullPump::Instance());
  // Caught by hand because the message text is checked; ADD_FAILURE covers a run that returns
  // without throwing.
  try {
    queue.SendQueue();
    ADD_FAILURE() << "the run went on";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), LoadText(text::kErrorNoServerName));
  }
  EXPECT_EQ(StateOf(id), sendstate::kQueued);
  EXPECT_FALSE(manager->CheckState().sending);
}

}  // namespace
}  // namespace kestrel
