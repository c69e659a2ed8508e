// The progress window over the real receive and send jobs, against the test Dovecot and
// the SMTP test server: what it shows, the password box, Cancel from each place a person
// can press it, and that nothing is lost, nothing filed or sent twice, and the window
// always closes.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <set>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/password_store.h"
#include "tests/transfer/receive_fixture.h"
#include "tests/transfer/smtp_test_server.h"
#include "tests/ui/progress/progress_driver.h"
#include "transfer/connection_security.h"
#include "transfer/send_queue.h"
#include "ui/dialogs/password_dialog.h"
#include "ui/progress/transfer_commands.h"
#include "ui/shared/text_convert.h"

namespace kestrel::test {
namespace {

// Runs receive and send jobs through the same commands the windows use, while the pump calls back
// on every slice that finds the progress window open. The fixture's hook first records what the
// window shows and then runs the test's own hook, which is where Cancel gets pressed. Questions
// from the core go to a scripted prompt, so their answers must be queued before the job starts.
// After the job the tests compare the record, the questions, the local mailboxes and the servers.
// The send tests build on the receive fixture and add an SMTP account.
const ::testing::Environment* const dovecot =
    ::testing::AddGlobalTestEnvironment(new ReceiveServer);

// What the window showed over one job, slice by slice.
struct Seen {
  // Sets, because a status stays on the window for many slices and the tests ask only whether it
  // was ever shown.
  std::set<QString> statuses;
  std::set<QString> counters;
  std::vector<QString> commands;
  int gauge = 0;
  // Starts true and turns false for good at the first slice that finds no job running, so one bad
  // slice is enough to fail the check.
  bool jobRunning = true;
  QString caption;

  void Record(ui::TProgressDialog& window, const ui::TWindowPump& pump) {
    statuses.insert(LabelText(window, "L_status"));
    counters.insert(LabelText(window, "L_current"));
    const QString command = LabelText(window, "L_command");
    // Stores a command only when it differs from the last one. The trace keeps its order, and a
    // command that returns later is stored again.
    if (commands.empty() || commands.back() != command) commands.push_back(command);
    // Keeps the highest value seen, so a gauge that falls back for the next message does not lower
    // it.
    gauge = std::max(gauge, window.findChild<QProgressBar*>(QStringLiteral("Gauge"))->value());
    jobRunning = jobRunning && pump.JobRunning();
    caption = window.windowTitle();
  }
  bool Traced(const QString& text) const {
    return std::any_of(commands.begin(), commands.end(),
                       [&](const QString& c) { return c.contains(text); });
  }
};

class ProgressWindowTest : public ReceiveFixture {
 protected:
  void SetUp() override {
    ReceiveFixture::SetUp();
    // A skip in the base SetUp returns only from that function, so it has to be asked for here
    // before anything is built on the server.
    if (IsSkipped()) return;
    OpenWindows();
    pump.onSlice = [this](ui::TProgressDialog& window) {
      // Recording comes before the test's hook, so the labels are kept as they stood before a key
      // press changes them.
      seen.Record(window, pump);
      if (onSlice) onSlice(window);
    };
  }
  void TearDown() override {
    // Runs after every test of the fixture, so each one also proves that its job ended and left no
    // window behind.
    EXPECT_EQ(OpenProgressWindow(), nullptr) << "the window closed";
    EXPECT_FALSE(pump.JobRunning());
  }

  // The core as the windows hold it, on the settings as they are now.
  void OpenWindows() {
    // The store was built from the old manager's Setup(), so it goes first. The assignment below
    // then destroys that manager.
    store.reset();
    windowManager = std::make_unique<TSystemManager>(location.filePath, hub, windowPrompt);
    store = std::make_unique<TSettingsPasswordStore>(windowManager->Setup(), location.directory,
                                                     nullptr);
  }
  // Built anew for each command, because OpenWindows replaces both the manager and the store.
  ui::TTransferContext Context() { return {nullptr, *windowManager, *store, pump}; }
  int ReceiveFromTheWindow() { return ui::ReceiveNewMail(Context()); }
  void ForgetPassword() { windowManager->Setup().Write(setting::kPOP3Password, ""); }
  std::string StoredPassword() {
    return store->Read({"127.0.0.1", server->user, "Connection", "POP3Password"});
  }
  // Every subject of the inbox appears once.
  void ExpectInboxOnce(const std::vector<std::string>& subjects) {
    std::vector<std::string> inbox = Subjects();
    // Callers must pass the subjects already sorted. A message filed twice makes this list longer
    // than theirs, so the comparison fails.
    std::sort(inbox.begin(), inbox.end());
    EXPECT_EQ(inbox, subjects);
  }

  WindowTestPrompt windowPrompt;
  std::unique_ptr<TSystemManager> windowManager;
  std::unique_ptr<TSettingsPasswordStore> store;
  DrivingPump pump;
  Seen seen;
  // The test's own hook. It often captures locals by reference, so it must not be called after
  // they are gone.
  std::function<void(ui::TProgressDialog&)> onSlice;
};

TEST_F(ProgressWindowTest, ReceivesShowingEachStepAndAnnouncesTheMailAfterClosing) {
  server->ResetMailbox(TestMessages(3));
  // The default answer is OK. An answer that is never asked for fails the test when the prompt is
  // destroyed.
  windowPrompt.Expect();
  EXPECT_EQ(ReceiveFromTheWindow(), 3);

  ExpectInboxOnce({"Message 1", "Message 2", "Message 3"});
  EXPECT_EQ(server->MessageFiles(), 0u);
  ASSERT_EQ(windowPrompt.asked.size(), 1u);
  EXPECT_EQ(windowPrompt.asked[0].text, LoadFormat(text::kResultNewMessagesReceived, {int64_t{3}}));
  EXPECT_EQ(windowPrompt.asked[0].kind, TMsgKind::kInformation);
  EXPECT_FALSE(windowPrompt.asked[0].progressOpen);

  EXPECT_EQ(seen.caption, ui::T(text::kProgress));
  for (uint32_t status : {text::kStatusConnecting, text::kStatusLogging,
                          text::kProgressReceivingMail, text::kStatusLoggingOut}) {
    EXPECT_TRUE(seen.statuses.count(ui::T(status))) << status;
  }
  // The count of messages left includes the one coming in: with three in all, 2 left is shown
  // during the second message.
  for (int left : {3, 2, 1}) {
    EXPECT_TRUE(seen.counters.count(ui::T(text::kProgressAllLeft, {int64_t{3}, int64_t{left}})))
        << left;
  }
  // The trace shows a placeholder where the password was sent, and the next check makes sure the
  // real one never appears.
  EXPECT_TRUE(seen.Traced(QStringLiteral("PASS <...>")));
  EXPECT_FALSE(seen.Traced(ui::ToQt(server->password)));
  EXPECT_TRUE(seen.Traced(QStringLiteral("RETR")));
  EXPECT_EQ(seen.gauge, 100);
  EXPECT_TRUE(seen.jobRunning);
}

TEST_F(ProgressWindowTest, AWrongPasswordIsAnsweredInThePasswordBoxAndCanBeKept) {
  ForgetPassword();
  server->ResetMailbox(TestMessages(1));
  std::vector<QString> addresses;
  WhenShown<ui::TPasswordDialog> box([&](ui::TPasswordDialog& dialog, int number) {
    addresses.push_back(dialog.L_address->text());
    EXPECT_TRUE(dialog.E_password->text().isEmpty());
    // The first box gets a wrong password and the second the right one. Only the second is ticked,
    // so the password kept at the end must be the one that worked.
    Type(number == 1 ? QStringLiteral("wrong-secret") : ui::ToQt(server->password));
    dialog.CB_pwd->setChecked(number == 2);
    QTest::mouseClick(dialog.BtnOK, Qt::LeftButton);
  });
  windowPrompt.Expect(msgresult::kYes);  // the server refused: try another password
  windowPrompt.Expect();                 // the new mail
  EXPECT_EQ(ReceiveFromTheWindow(), 1);

  const QString address = ui::ToQt(AccountOnServer(server->user, "127.0.0.1"));
  EXPECT_EQ(addresses, (std::vector<QString>{address, address}));
  ASSERT_EQ(windowPrompt.asked.size(), 2u);
  EXPECT_EQ(windowPrompt.asked[0].kind, TMsgKind::kWarning);
  // The refusal is asked about in the middle of the session, with the window still open. The
  // announcement comes only after it has closed.
  EXPECT_TRUE(windowPrompt.asked[0].progressOpen);
  EXPECT_FALSE(windowPrompt.asked[1].progressOpen);
  ExpectInboxOnce({"Message 1"});
  EXPECT_FALSE(seen.Traced(QStringLiteral("wrong-secret")));
  EXPECT_FALSE(seen.Traced(ui::ToQt(server->password)));
  EXPECT_EQ(StoredPassword(), server->password) << "kept, as the box was ticked";
}

TEST_F(ProgressWindowTest, CancelDuringThePasswordBoxEndsTheSessionQuietly) {
  ForgetPassword();
  server->ResetMailbox(TestMessages(1));
  WhenShown<ui::TPasswordDialog> box([](ui::TPasswordDialog& dialog, int) {
    Type(QStringLiteral("half-typed"));
    QTest::keyClick(&dialog, Qt::Key_Escape);
  });
  EXPECT_EQ(ReceiveFromTheWindow(), 0);

  EXPECT_EQ(box.count, 1);
  EXPECT_TRUE(windowPrompt.asked.empty()) << "no error box, no announcement";
  EXPECT_TRUE(Heads().empty());
  // The message is still on the server, so a later receive can fetch it.
  EXPECT_EQ(server->MessageFiles(), 1u);
  EXPECT_TRUE(seen.Traced(QStringLiteral("QUIT"))) << "the session ended with QUIT";
  EXPECT_FALSE(seen.Traced(QStringLiteral("half-typed")));
  EXPECT_EQ(StoredPassword(), "");
}

// Cancel pressed at connect or in the middle of a message, by each of the ways a person
// can press it; then a second run fetches what is left, and each message is filed once.
TEST_F(ProgressWindowTest, CancelAtConnectOrDuringAMessageLosesNothingAndFilesNothingTwice) {
  enum class Press { kButton, kEscape, kCloseButton };
  struct Row {
    const char* name;
    Press press;
    bool atConnect;  // else while the second of three messages comes in
    // What the cancelled run files and returns: none when stopped at connect, one when stopped
    // during the second message, as the first is already complete.
    int filedFirst;
  };
  const Row rows[] = {
      {"Cancel button at connect", Press::kButton, true, 0},
      {"close button at connect", Press::kCloseButton, true, 0},
      {"Esc during a message", Press::kEscape, false, 1},
      {"Cancel button during a message", Press::kButton, false, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Close();
    // Each row starts from an empty mail directory, so mail filed in an earlier row cannot count
    // in this one. OpenWindows then builds the manager and store anew.
    std::filesystem::remove_all(dir.path() + "/mail");
    ASSERT_TRUE(InitializeMailRoot(location, prompt));
    OpenWindows();
    seen = {};
    server->ResetMailbox(TestMessages(3));

    bool pressed = false;
    // The label text that marks the moment to press: the connecting status, or the counter of 3
    // messages with 2 left, which stands while the second comes in.
    const QString trigger = row.atConnect ? ui::T(text::kStatusConnecting)
                                          : ui::T(text::kProgressAllLeft, {int64_t{3}, int64_t{2}});
    onSlice = [&](ui::TProgressDialog& window) {
      // The label keeps its text over many slices, so this limits the test to one press.
      if (pressed) return;
      const QString now = LabelText(window, row.atConnect ? "L_status" : "L_current");
      if (now != trigger) return;
      pressed = true;
      switch (row.press) {
        case Press::kButton:
          QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("BtnCancel")),
                            Qt::LeftButton);
          break;
        case Press::kEscape: QTest::keyClick(&window, Qt::Key_Escape); break;
        case Press::kCloseButton: window.close(); break;
      }
      // All three ways only ask the job to stop. The window stays, showing the cancelled status,
      // until the job comes back.
      EXPECT_TRUE(window.isVisible()) << "the window closes when the job has returned";
      EXPECT_EQ(LabelText(window, "L_status"), ui::T(text::kStatusCancelled));
    };
    // A cancelled run still announces what it filed, so an answer is queued only for the rows that
    // file a message.
    if (row.filedFirst > 0) windowPrompt.Expect();
    EXPECT_EQ(ReceiveFromTheWindow(), row.filedFirst);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(windowPrompt.asked.size(), row.filedFirst > 0 ? 1u : 0u) << "no error box";
    windowPrompt.asked.clear();
    EXPECT_EQ(Heads().size(), static_cast<size_t>(row.filedFirst));
    // Even the message already filed is still on the server, so the next run must recognise it and
    // not file it again.
    EXPECT_EQ(server->MessageFiles(), 3u) << "nothing deleted on the server";

    // The next run must go through without a press, and the hook refers to locals of this round.
    onSlice = nullptr;
    windowPrompt.Expect();
    // With one message filed before the cancel, this run returns 3 - 1 = 2, yet the server ends up
    // empty.
    EXPECT_EQ(ReceiveFromTheWindow(), 3 - row.filedFirst);
    ExpectInboxOnce({"Message 1", "Message 2", "Message 3"});
    EXPECT_EQ(server->MessageFiles(), 0u);
    windowPrompt.asked.clear();
  }
}

// The send job, on the SMTP test server.
class ProgressSendTest : public ProgressWindowTest {
 protected:
  void SetUp() override {
    if (!smtp.Load()) GTEST_SKIP() << "the SMTP test server is not running (ctest starts it)";
    ProgressWindowTest::SetUp();
    if (IsSkipped()) return;
    // A sender of its own lets Delivered() pick out this test's mail from all that the server has
    // taken.
    from = SmtpTestServer::UniqueSender("window");
    TSetupManager& setup = windowManager->Setup();
    setup.Write(setting::kSMTPHost, "127.0.0.1");
    setup.Write(setting::kSMTPAccount, smtp.Value("SMTP_USER"));
    WriteSMTPEndpoint(setup, {TConnectionSecurity::kStartTls, smtp.Port(), smtp.Ca()});
    // Rebuilds the manager and store on the settings just written. `setup` belongs to the manager
    // replaced here and must not be used after this line.
    OpenWindows();
    // Saved through the new store, in the slot the send queue itself names, so the job finds the
    // password without asking.
    store->Save(TSendQueue(*windowManager, *store, pump).PasswordSlot(),
                smtp.Value("SMTP_PASSWORD"));
  }

  int32_t Queue(const std::string& subject) {
    TMailHead head;
    head.number = kNoMessage;
    head.state = sendstate::kQueued;
    TMemoryStream text("From: " + from + "\r\nTo: a@example.test\r\nSubject: " + subject +
                       "\r\n\r\nbody of " + subject + "\r\n");
    TMailBox(MailFile("out")).AppendMessage(head, text);
    // AppendMessage has put the new message's number into the head in place of kNoMessage. StateOf
    // takes this number.
    return head.number;
  }
  uint8_t StateOf(int32_t id) {
    TMailHead head;
    // 0xFF stands for a head that could not be read.
    return TMailBox(MailFile("out")).ReadHead(id, head) ? head.state : 0xFF;
  }
  std::vector<std::string> Delivered() {
    std::vector<std::string> subjects;
    for (const SmtpDelivery& delivery : smtp.DeliveriesFrom(from)) {
      // Skips the 9 characters of "Subject: " and takes the text up to the line end, so "Subject:
      // first" gives "first". The text must have such a line, as the messages from Queue do.
      const size_t at = delivery.text.find("Subject: ") + 9;
      subjects.push_back(delivery.text.substr(at, delivery.text.find("\r\n", at) - at));
    }
    // Sorted, so tests need not rely on the order of delivery. Duplicates stay in, which is how a
    // message sent twice would show.
    std::sort(subjects.begin(), subjects.end());
    return subjects;
  }

  SmtpTestServer smtp;
  std::string from;
};

TEST_F(ProgressSendTest, SendsTheQueueFromTheWindowsCommand) {
  const int32_t first = Queue("first");
  const int32_t second = Queue("second");
  EXPECT_TRUE(ui::SendQueue(Context()));

  EXPECT_EQ(Delivered(), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(StateOf(first), sendstate::kSent);
  EXPECT_EQ(StateOf(second), sendstate::kSent);
  // Unlike a receive, a send that succeeds asks and announces nothing.
  EXPECT_TRUE(windowPrompt.asked.empty());
  EXPECT_TRUE(seen.statuses.count(ui::T(text::kProgressSendingEnvelope)));
  EXPECT_TRUE(seen.statuses.count(ui::T(text::kProgressSendingMessageBody)));
  EXPECT_TRUE(seen.Traced(QStringLiteral("RCPT TO:<a@example.test>")));
  EXPECT_TRUE(seen.jobRunning);
}

TEST_F(ProgressSendTest, TheSmtpPasswordIsAskedInThePasswordBox) {
  // Taken once, so the password cleared here and the one read back at the end are in the same
  // slot.
  const TPasswordSlot slot = TSendQueue(*windowManager, *store, pump).PasswordSlot();
  store->Save(slot, "");
  const int32_t first = Queue("first");
  std::vector<QString> addresses;
  WhenShown<ui::TPasswordDialog> box([&](ui::TPasswordDialog& dialog, int) {
    addresses.push_back(dialog.L_address->text());
    Type(ui::ToQt(smtp.Value("SMTP_PASSWORD")));
    dialog.CB_pwd->setChecked(true);
    QTest::keyClick(&dialog, Qt::Key_Return);
  });
  EXPECT_TRUE(ui::SendQueue(Context()));

  EXPECT_EQ(addresses,
            std::vector<QString>{ui::ToQt(AccountOnServer(smtp.Value("SMTP_USER"), "127.0.0.1"))});
  EXPECT_EQ(Delivered(), std::vector<std::string>{"first"});
  EXPECT_EQ(StateOf(first), sendstate::kSent);
  EXPECT_EQ(store->Read(slot), smtp.Value("SMTP_PASSWORD"));
  EXPECT_FALSE(seen.Traced(ui::ToQt(smtp.Value("SMTP_PASSWORD"))));
}

TEST_F(ProgressSendTest, CancelWhileSendingIsReportedAfterTheWindowClosedAndSendsNothingTwice) {
  const int32_t first = Queue("first");
  const int32_t second = Queue("second");
  bool pressed = false;
  onSlice = [&](ui::TProgressDialog& window) {
    // Cancels at the first slice that shows the envelope being sent, before the message body has
    // gone out.
    if (pressed || LabelText(window, "L_status") != ui::T(text::kProgressSendingEnvelope)) return;
    pressed = true;
    QTest::keyClick(&window, Qt::Key_Escape);
  };
  windowPrompt.Expect();
  EXPECT_FALSE(ui::SendQueue(Context()));
  EXPECT_TRUE(pressed);
  ASSERT_EQ(windowPrompt.asked.size(), 1u);
  EXPECT_EQ(windowPrompt.asked[0].text, LoadText(text::kNoticeOperationCancelled));
  EXPECT_EQ(windowPrompt.asked[0].kind, TMsgKind::kError);
  EXPECT_FALSE(windowPrompt.asked[0].progressOpen) << "the error comes after the window closed";
  // The message being sent goes back to waiting as well, so the next run takes both.
  EXPECT_EQ(StateOf(first), sendstate::kQueued);
  EXPECT_EQ(StateOf(second), sendstate::kQueued);

  onSlice = nullptr;
  windowPrompt.asked.clear();
  EXPECT_TRUE(ui::SendQueue(Context()));
  // Covers both runs, as the sender is the same: one delivery for each message means the cancelled
  // attempt delivered nothing.
  EXPECT_EQ(Delivered(), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(StateOf(first), sendstate::kSent);
  EXPECT_EQ(StateOf(second), sendstate::kSent);
}

}  // namespace
}  // namespace kestrel::test
