// A message written in the compose window and sent at once, through the progress window,
// to the SMTP test server; what arrived is read back by Python's email package, as another
// mail program would read it.

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

#include <cstdio>

#include "settings/keyring_password_store.h"
#include "settings/password_store.h"
#include "settings/setting_keys.h"
#include "settings/setup_manager.h"
#include "tests/transfer/smtp_test_server.h"
#include "tests/ui/compose/compose_fixture.h"
#include "tests/ui/progress/progress_driver.h"
#include "transfer/connection_security.h"
#include "transfer/send_queue.h"
#include "ui/compose/address_field.h"
#include "ui/progress/transfer_commands.h"

namespace kestrel::ui {
namespace {

using Note = test::RecordingHub::Note;

// The fields of the message file `message` as Python's email package reads them, one per
// line, line breaks inside a field shown as "|".
constexpr const char* kReadBack = R"(import sys, email
from email import policy
m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=policy.default)
def line(text): print(str(text).replace('\n', '|'))
line(m['subject'])
for field in ('from', 'to', 'cc'):
    for a in m[field].addresses: line(a.display_name + ' / ' + a.addr_spec)
line(m.get_body(('plain',)).get_content())
for part in m.iter_attachments(): line(part.get_filename() + ' = ' + part.get_payload(decode=True).decode('utf-8'))
)";

// Sends one message from the compose window to the SMTP test server and compares what arrived with
// what was typed. The settings and the password go in first; the window then stores and queues the
// message, the hub's record gives its number, and SendMessages transfers it. ReadBack runs a
// Python script on the delivered text through a pipe and returns its output line by line, or
// nothing if the pipe cannot be opened; a script that exits with an error fails the test.
std::vector<std::string> ReadBack(const test::TempDir& dir, const std::string& message) {
  const std::string script = dir.Write("read_back.py", kReadBack);
  FILE* pipe = popen(("python3 '" + script + "' '" + message + "'").c_str(), "r");
  std::vector<std::string> lines;
  if (pipe == nullptr) return lines;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    std::string text(buffer);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    lines.push_back(text);
  }
  EXPECT_EQ(pclose(pipe), 0);
  return lines;
}

TEST_F(ComposeTest, AMessageWrittenInTheWindowArrivesAsWritten) {
  test::SmtpTestServer smtp;
  if (!smtp.Load()) GTEST_SKIP() << "the SMTP test server is not running (ctest starts it)";
  // A sender used by this run alone lets DeliveriesFrom pick out its message among others the
  // server may hold.
  const std::string from = test::SmtpTestServer::UniqueSender("compose");
  TSetupManager& setup = manager->Setup();
  setup.Write(setting::kMailAddress, from);
  setup.Write(setting::kSMTPAccount, smtp.Value("SMTP_USER"));
  WriteSMTPEndpoint(setup, {TConnectionSecurity::kStartTls, smtp.Port(), smtp.Ca()});
  test::DrivingPump pump;
  TSettingsPasswordStore passwords(setup, dir.path(), nullptr);
  // The slot is asked of a send queue built on the same manager, after the account and endpoint
  // are written, so the password lies where the transfer will look.
  passwords.Save(TSendQueue(*manager, passwords, pump).PasswordSlot(), smtp.Value("SMTP_PASSWORD"));
  const std::string file = dir.Write("\xE6\x8A\xA5\xE5\x91\x8A.txt", "\xE5\x86\x85\xE5\xAE\xB9");

  QPointer<TComposeWindow> window = Open();
  window->ToField()->setFocus();
  // The comma inside the quotes is part of the name; splitting there would give two recipients.
  Type(window->ToField(), QStringLiteral("\"王, 五\" <wang@example.test>"));
  window->CcField()->setFocus();
  Type(window->CcField(), QStringLiteral("李四 <li@example.test>"));
  window->SubjectField()->setFocus();
  Type(window->SubjectField(), QStringLiteral("会议通知"));
  window->Body()->setFocus();
  Type(window->Body(), QStringLiteral("明天上午开会。"));
  QTest::keyClick(window->Body(), Qt::Key_Return);
  // SMTP ends a message with a lone dot, so a leading dot is doubled by the sender and reduced by
  // the receiver. The text read back must have exactly one.
  Type(window->Body(), QStringLiteral(".不见不散"));
  window->AddAttachments({QString::fromStdString(file)});
  window->Send();
  // Runs the deferred delete, after which the QPointer is null.
  Settle();
  ASSERT_FALSE(window);
  ASSERT_EQ(hub.Count(Note::kSendOne), 1u);
  int32_t number = kNoMessage;
  // The hub records the request without acting on it, so the test takes the number and starts the
  // transfer itself.
  for (const auto& call : hub.calls) {
    if (call.note == Note::kSendOne) number = call.value;
  }
  ASSERT_TRUE(SendMessages({nullptr, *manager, passwords, pump}, {number}));

  const std::vector<test::SmtpDelivery> delivered = smtp.DeliveriesFrom(from);
  ASSERT_EQ(delivered.size(), 1u);
  // The envelope has bare addresses, To before Cc; the names are compared from the headers.
  EXPECT_EQ(delivered[0].recipients, "wang@example.test,li@example.test");
  const std::vector<std::string> read = ReadBack(dir, dir.Write("arrived.eml", delivered[0].text));
  // The sender's name 我 comes from the settings the fixture wrote. The last | of the body is the
  // line break that ends it.
  EXPECT_EQ(read, (std::vector<std::string>{
                      "会议通知",
                      "我 / " + from,
                      "王, 五 / wang@example.test",
                      "李四 / li@example.test",
                      "明天上午开会。|.不见不散|",
                      "报告.txt = 内容",
                  }));
}

}  // namespace
}  // namespace kestrel::ui
