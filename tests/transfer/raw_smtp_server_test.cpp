// The SMTP client against the real test server (aiosmtpd on loopback, STARTTLS and AUTH
// required on its main port): what the server received, byte for byte, and its envelope.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "message/base64.h"
#include "message/header_fields.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "tests/message/msg_test_util.h"
#include "tests/support/temp_dir.h"
#include "tests/support/scripted_seams.h"
#include "tests/transfer/smtp_test_outbox.h"
#include "tests/transfer/smtp_test_server.h"
#include "transfer/raw_smtp.h"

namespace kestrel {
namespace {

// A message as the encoder stores it: blind copies and the local attachment list in the
// header (the first folded), a quoted-printable GB2312 body with lines that begin with a
// dot, and two Base64 attachments, the second large enough to need many reads and writes.
struct StoredMessage {
  // The message as it lies in the outbox, including the two header fields that must not leave the
  // machine: the blind copies and the local file paths.
  std::string stored;
  std::string sent;  // what the server must receive
};

// Makes the same bytes on each run, so the text can be built anew for comparison. The multiplier
// is odd, so the low byte passes through all 256 values before it repeats: 0, then 239, then 222
// and so on.
std::string Base64Lines(size_t bytes) {
  std::string data;
  for (size_t i = 0; i < bytes; ++i) data += static_cast<char>((i * 7919) & 0xFF);
  std::string lines;
  // 57 bytes make one Base64 line of 76 characters. For 100 bytes there are two lines, from 57 and
  // 43 bytes; substr stops at the end of the data, so the last piece may be short.
  for (size_t at = 0; at < data.size(); at += 57) {
    lines += EncodeBase64Text(std::string_view(data).substr(at, 57)) + "\r\n";
  }
  return lines;
}

// Both forms are put together from the same pieces, so they differ only by the fields the client
// has to remove. Adding a field to one form alone would change what the test demands.
StoredMessage MessageWithAttachments(const std::string& from) {
  const std::string boundary = "=====_Condor0123456780_=====";
  std::string top = "From: Wang <" + from + ">\r\nTo: a@example.test,\r\n c@example.test\r\n";
  std::string blind = "BCC: hidden@example.test\r\n";
  std::string subject = "Subject: =?GB2312?B?suLK1A==?=\r\nX-mailer: Kestrel 0.1\r\n";
  // Folded on purpose: the client must drop the continuation line too, or a local path would reach
  // the recipients as part of the field before it.
  std::string attach = "X-OwlAttach: /home/u/a.txt,\r\n /home/u/big.bin\r\n";
  // The body holds a line that is a lone dot and another that begins with one. Without doubling,
  // the first would end the message early and the second would lose its dot at the server.
  std::string rest =
      "Mime-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=\"" +
      boundary +
      "\"\r\n\r\n"
      "This is a multi-part message in MIME format.\r\n\r\n--" +
      boundary +
      "\r\n"
      "Content-Type: text/plain; charset=\"GB2312\"\r\n"
      "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
      "=C4=E3=BA=C3\r\n.\r\n.leading dot\r\n" +
      std::string(300, 'x') +
      "\r\n\r\n"
      "--" +
      boundary +
      "\r\n"
      "Content-Type: text/plain; name=\"a.txt\"\r\nContent-Transfer-Encoding: base64\r\n"
      "Content-Disposition: attachment; filename=\"a.txt\"\r\n\r\n" +
      Base64Lines(100) + "\r\n--" + boundary +
      "\r\n"
      "Content-Type: application/octet-stream; name=\"big.bin\"\r\n"
      "Content-Transfer-Encoding: base64\r\n"
      "Content-Disposition: attachment; filename=\"big.bin\"\r\n\r\n" +
      Base64Lines(600000) + "\r\n--" + boundary + "--\r\n";
  return {top + blind + subject + attach + rest, top + subject + rest};
}

std::string SimpleMessage(const std::string& from, const std::string& to) {
  return "From: " + from + "\r\nTo: " + to + "\r\nSubject: simple\r\n\r\nHello.\r\n";
}

// The server runs outside the tests and keeps what it received, so each test uses a sender address
// of its own and asks only for the deliveries from that address.
class SmtpServer : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so a missing server is reported as
    // skipped and not as a failure.
    if (!server.Load()) GTEST_SKIP() << "the SMTP test server is not running (ctest starts it)";
  }

  std::unique_ptr<TRawSMTP> Session(std::vector<int32_t> ids,
                                    TConnectionSecurity security = TConnectionSecurity::kStartTls,
                                    std::string password = "secret") {
    auto session =
        std::make_unique<TRawSMTP>(TNullPump::Instance(), prompt, outbox.base(), std::move(ids));
    session->SetHost("127.0.0.1");
    // Only two ports are chosen here: the plain one without security, the main STARTTLS one
    // otherwise. A test that needs another port calls SetEndpoint again before SendRun.
    bool plain = security == TConnectionSecurity::kNone;
    session->SetEndpoint({security, plain ? server.PlainPort() : server.Port(), server.Ca()});
    session->SetTimeOut(20);
    // Credentials are set whatever the security, so sessions on the plain port log in too.
    session->SetCredentials(server.Value("SMTP_USER"), std::move(password));
    session->OnMessageSent = [this](TRawSMTP&, int32_t id) { sent.push_back(id); };
    session->OnCommandChange = [this](TSocketSession&, std::string_view line) {
      trace.emplace_back(line);
    };
    return session;
  }

  test::SmtpTestServer server;
  test::TempDir dir;
  test::SmtpTestOutbox outbox;
  test::ScriptedPrompt prompt;
  std::vector<int32_t> sent;
  std::vector<std::string> trace;
};

TEST_F(SmtpServer, SendsMessageWithAttachmentsAndBlindCopyOverStartTlsAndAuth) {
  // Used both in the From field and to find the delivery, which ties the message to this run.
  std::string from = server.UniqueSender("w");
  StoredMessage message = MessageWithAttachments(from);
  int32_t id = outbox.Add(message.stored);
  auto session = Session({id});
  session->SendRun();
  EXPECT_EQ(session->Status(), mailstatus::kSendComplete);
  EXPECT_EQ(sent, std::vector<int32_t>{id});

  std::vector<test::SmtpDelivery> got = server.DeliveriesFrom(from);
  ASSERT_EQ(got.size(), 1u);
  // The envelope holds the folded To field and the blind copy, while the text compared below has
  // no BCC line.
  EXPECT_EQ(got[0].recipients, "a@example.test,c@example.test,hidden@example.test");
  EXPECT_EQ(got[0].authUser, "test");
  // Compared through EXPECT_TRUE because a mismatch in EXPECT_EQ would print both texts, each with
  // more than 800,000 characters of Base64.
  EXPECT_TRUE(got[0].text == message.sent) << "the server received other bytes";

  EXPECT_NE(std::find(trace.begin(), trace.end(), "STARTTLS"), trace.end());
  // The command is shown with its argument masked. The loop below checks that the password isn't
  // given away in clear on another line.
  EXPECT_NE(std::find(trace.begin(), trace.end(), "AUTH PLAIN <...>"), trace.end());
  for (const std::string& line : trace) {
    EXPECT_EQ(line.find("secret"), std::string::npos) << line;
  }
}

TEST_F(SmtpServer, SeveralMessagesInOneSession) {
  std::string from = server.UniqueSender("w");
  std::vector<int32_t> ids;
  for (int i = 0; i < 3; ++i) ids.push_back(outbox.Add(SimpleMessage(from, "a@example.test")));
  auto session = Session(ids);
  session->SendRun();
  // The ids are reported in the order in which they were given to the session, one for each
  // message sent over the single connection.
  EXPECT_EQ(sent, ids);
  std::vector<test::SmtpDelivery> got = server.DeliveriesFrom(from);
  ASSERT_EQ(got.size(), 3u);
  for (const test::SmtpDelivery& delivery : got) {
    EXPECT_EQ(delivery.text, SimpleMessage(from, "a@example.test"));
  }
}

TEST_F(SmtpServer, WrongPasswordIsRefusedBeforeAnyMessage) {
  std::string from = server.UniqueSender("w");
  int32_t id = outbox.Add(SimpleMessage(from, "a@example.test"));
  // The security stays at STARTTLS, so the login is refused for the password alone and not for an
  // unprotected connection.
  auto session = Session({id}, TConnectionSecurity::kStartTls, "wrong");
  try {
    session->SendRun();
    ADD_FAILURE() << "the run went on";
  } catch (const ERawSmtpError& e) {
    // The error has to carry both the program's own text, naming server and user, and the server's
    // reply, recognised below by its code 535.
    EXPECT_NE(e.Message().find(LoadFormat(text::kErrorSmtpLoginRefused, {"127.0.0.1", "test"})),
              std::string::npos);
    EXPECT_NE(e.Message().find("535"), std::string::npos) << e.Message();
  }
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(server.DeliveriesFrom(from).empty());
}

// A recipient the server refuses for good holds its message back, with no question; the
// session goes on with the next message.
TEST_F(SmtpServer, RejectedRecipientHoldsItsMessageBack) {
  std::string from = server.UniqueSender("rejected");
  // Derived from the unique sender, so the rejection registered with the server applies to an
  // address that the other tests don't use.
  std::string refused = "refused-" + from;
  server.RejectRecipient(refused);
  // The second recipient is a good one, so the test also shows that a message with one refused
  // address isn't delivered to the rest.
  int32_t held = outbox.Add(SimpleMessage(from, refused + ",\r\n a@example.test"));
  int32_t next = outbox.Add(SimpleMessage(from, "b@example.test"));
  auto session = Session({held, next});
  std::vector<std::string> reasons;
  session->OnMessageRefused = [&](TRawSMTP&, int32_t id, std::string_view reason) {
    EXPECT_EQ(id, held);
    reasons.emplace_back(reason);
  };
  session->SendRun();
  EXPECT_EQ(sent, std::vector<int32_t>{next});
  ASSERT_EQ(reasons.size(), 1u);
  // rfind with position 0 can match only at the start, so this demands that the reason begins with
  // the server's code.
  EXPECT_EQ(reasons[0].rfind("550 ", 0), 0u) << reasons[0];
  EXPECT_NE(reasons[0].find(refused), std::string::npos) << reasons[0];
  std::vector<test::SmtpDelivery> got = server.DeliveriesFrom(from);
  ASSERT_EQ(got.size(), 1u);
  // One delivery, to the recipient of the second message: the good address of the held message
  // received nothing.
  EXPECT_EQ(got[0].recipients, "b@example.test");
  EXPECT_TRUE(prompt.asked().empty());
}

TEST_F(SmtpServer, StartTlsRequiredButNotOffered) {
  std::string from = server.UniqueSender("w");
  int32_t id = outbox.Add(SimpleMessage(from, "a@example.test"));
  auto session = Session({id});
  // Session chose the main port, which offers STARTTLS. This keeps the demand for it but points at
  // the plain port, where it can't be met.
  session->SetEndpoint({TConnectionSecurity::kStartTls, server.PlainPort(), server.Ca()});
  EXPECT_THROW(session->SendRun(), ERawSmtpError);
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(server.DeliveriesFrom(from).empty());
  // The credentials are set, so a client that went on unencrypted would show an AUTH line here.
  for (const std::string& line : trace) EXPECT_NE(line.rfind("AUTH", 0), 0u) << line;
}

TEST_F(SmtpServer, EverySecurityDeliversWithAuth) {
  struct Row {
    const char* name;
    TConnectionSecurity security;
    uint16_t port;
  } rows[] = {{"TLS from the first byte", TConnectionSecurity::kImplicitTls, server.TlsPort()},
              {"plain, as the user chose", TConnectionSecurity::kNone, server.PlainPort()}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sent.clear();
    std::string from = server.UniqueSender(row.security == TConnectionSecurity::kNone ? "p" : "t");
    int32_t id = outbox.Add(SimpleMessage(from, "a@example.test"));
    auto session = Session({id}, row.security);
    // Needed for the TLS row, since Session would have picked the STARTTLS port, where the server
    // speaks first in plain text and a TLS handshake at once would fail.
    session->SetEndpoint({row.security, row.port, server.Ca()});
    session->SendRun();
    EXPECT_EQ(sent, std::vector<int32_t>{id});
    std::vector<test::SmtpDelivery> got = server.DeliveriesFrom(from);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].authUser, "test");
    EXPECT_EQ(got[0].text, SimpleMessage(from, "a@example.test"));
  }
}

// An 8-bit message as the encoder stores it without automatic text encoding: a GB2312 text
// part sent as "8bit" beside a Base64 attachment.
std::string EightBitMessage(const std::string& from, const std::string& text) {
  const std::string boundary = "=====_Condor1234567800_=====";
  return "From: \"Wang, Wu\" <" + from +
         ">\r\nTo: \"Li, Si\" <a@example.test>\r\n"
         "Subject: =?GB2312?Q?=C4=E3=BA=C3?=\r\nMime-Version: 1.0\r\n"
         "Content-Type: multipart/mixed; boundary=\"" +
         boundary +
         "\"\r\n\r\n"
         "This is a multi-part message in MIME format.\r\n\r\n--" +
         boundary +
         "\r\n"
         "Content-Type: text/plain; charset=\"GB2312\"\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" +
         text + "\r\n--" + boundary +
         "\r\n"
         "Content-Type: application/octet-stream; name=\"a.bin\"\r\n"
         "Content-Transfer-Encoding: base64\r\n"
         "Content-Disposition: attachment; filename=\"a.bin\"\r\n\r\n" +
         Base64Lines(1000) + "\r\n--" + boundary + "--\r\n";
}

// 8-bit text goes as it is, with BODY=8BITMIME, to a server that offers it, and as
// quoted-printable to one that takes 7-bit mail only; both read back as the same text.
TEST_F(SmtpServer, EightBitTextWithAndWithout8BitMime) {
  // Each part is a trap for the re-encoding: a literal "=3D" that must not be decoded to "=", 200
  // high bytes that grow to 600 characters and need soft line breaks, a space at a line end, a
  // leading dot and a last line without an end.
  std::string text = "\xC4\xE3\xBA\xC3 =3D " + std::string(200, '\xB0') + " \r\n.dot\r\nend";
  struct Row {
    const char* name;
    uint16_t port;
    bool eightBitMime;
  } rows[] = {{"8BITMIME offered", server.PlainPort(), true},
              {"7-bit server", server.SevenBitPort(), false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sent.clear();
    std::string from = server.UniqueSender(row.eightBitMime ? "8" : "7");
    int32_t id = outbox.Add(EightBitMessage(from, text));
    auto session = Session({id}, TConnectionSecurity::kNone);
    // Replaces the port from Session, which knows only the plain one, with that of the row.
    session->SetEndpoint({TConnectionSecurity::kNone, row.port, ""});
    session->SendRun();
    EXPECT_EQ(sent, std::vector<int32_t>{id});
    std::vector<test::SmtpDelivery> got = server.DeliveriesFrom(from);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].recipients, "a@example.test");
    // The client declares 8-bit text only where the server offers the extension; the test server
    // records "-" for a MAIL without options.
    EXPECT_EQ(got[0].options, row.eightBitMime ? "BODY=8BITMIME" : "-");
    EXPECT_EQ(HasEightBit(got[0].text), row.eightBitMime);
    if (!row.eightBitMime) {
      EXPECT_NE(got[0].text.find("Content-Transfer-Encoding: quoted-printable\r\n"),
                std::string::npos);
      // Walks through the text from one CRLF to the next and measures each line without its end.
      // Quoted-printable and Base64 both allow at most 76 characters, and the attachment's full
      // lines reach exactly that.
      for (size_t start = 0, at; (at = got[0].text.find("\r\n", start)) != std::string::npos;
           start = at + 2) {
        EXPECT_LE(at - start, 76u);
      }
    }
    // The port in the name keeps the files of the two rows apart.
    const std::string base = dir.File("back" + std::to_string(row.port));
    auto decoder = test::StoredDecoder(base, test::StoreMessage(base, got[0].text));
    decoder->Decode();
    // The added line end is the one that EightBitMessage puts between the text and the next
    // boundary. Apart from that, the decoded text must equal the original in both rows.
    EXPECT_TRUE(decoder->Text() == text + "\r\n") << decoder->Text();
    ASSERT_EQ(decoder->Attachments().size(), 1u);
  }
}

// Written without MIME, an 8-bit message still reaches a 7-bit server only as 7-bit text:
// it goes as a quoted-printable MIME message, whatever the setting said.
TEST_F(SmtpServer, EightBitTextWithoutMimeIsMadeSevenBit) {
  // The lines from "begin 600" on look like a uuencoded file, which old mail without MIME could
  // carry in its text. They must come back as part of the text, along with the literal "=3D" and
  // the leading dot.
  const std::string text = "\xC4\xE3\xBA\xC3 =3D\r\n.dot\r\nbegin 600 a.bin\r\n!80``\r\nend";
  struct Row {
    const char* name;
    // Empty in the second row, so there the client has only the bytes of the body to tell it that
    // the message isn't 7-bit.
    std::string fields;  // the content fields of the stored header
    const char* tag;
  } rows[] = {
      {"as the encoder writes it without MIME",
       "Content-Type: text/plain; charset=\"GB2312\"\r\nContent-Transfer-Encoding: 8bit\r\n", "m"},
      {"with no content fields at all", "", "n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string from = server.UniqueSender(row.tag);
    // Neither row stores a Mime-Version field, so the one found after delivery must have been
    // added on the way out.
    const int32_t id = outbox.Add("From: " + from + "\r\nTo: a@example.test\r\nSubject: x\r\n" +
                                  row.fields + "\r\n" + text + "\r\n");
    sent.clear();
    auto session = Session({id}, TConnectionSecurity::kNone);
    session->SetEndpoint({TConnectionSecurity::kNone, server.SevenBitPort(), ""});
    session->SendRun();
    EXPECT_EQ(sent, std::vector<int32_t>{id});
    std::vector<test::SmtpDelivery> got = server.DeliveriesFrom(from);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(HasEightBit(got[0].text));
    const std::string base = dir.File("back" + std::to_string(id));
    auto decoder = test::StoredDecoder(base, test::StoreMessage(base, got[0].text));
    decoder->Decode();
    // Both fields are needed for the text to be readable: without them the recipient's program
    // would show the quoted-printable codes as they stand.
    EXPECT_EQ(GetHeaderField(decoder->Headers(), "Mime-Version:"), "1.0");
    EXPECT_EQ(GetHeaderField(decoder->Headers(), "Content-Transfer-Encoding:"), "quoted-printable");
    EXPECT_TRUE(decoder->Text() == text + "\r\n") << decoder->Text();
  }
}

}  // namespace
}  // namespace kestrel
