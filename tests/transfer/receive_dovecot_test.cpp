// Receive runs against a real Dovecot: filing, leave-on-server and the identifier files,
// several connections, a filing failure, the assistant's rules and the password request.

#include <algorithm>

#include "app/box_registry.h"
#include "settings/password_list.h"
#include "settings/password_store.h"
#include "settings/root_files.h"
#include "text/charset.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "tests/transfer/receive_fixture.h"
#include "transfer/identifier_log.h"
#include "transfer/pop3_message.h"

namespace kestrel::test {
namespace {

using Note = test::RecordingHub::Note;

// Runs whole receive sessions in the test's own process and compares what each side is left with:
// the mailbox files, the identifier files, the server's maildir and its logout log. Receive opens
// the core on first use, so settings must be changed before it, while fillers, rules and callbacks
// need an earlier Open because they attach to its objects. The scripted prompt is told of each
// expected box before the run that shows it. Small filer classes stand between the run and the
// mailbox to fail a write or to record how it was made.
const ::testing::Environment* const server = ::testing::AddGlobalTestEnvironment(new ReceiveServer);

using ReceiveDovecotTest = ReceiveFixture;

// Fails every write from the `failAt`-th message on, as a full disk would.
class FailingFiler final : public TMessageFiler {
 public:
  explicit FailingFiler(int failAt) : failAt_(failAt) {}
  void Append(TMailBox& box, TMailHead& head, TStream& text, const TAppendNotice& notice) override {
    // The count goes up before the test, so with failAt 3 the first two messages are stored and
    // the third raises. Nothing of the failing message reaches the box, and the error carries the
    // box's file name.
    if (++calls_ >= failAt_) RaiseFileError(EFileException::kWrite, box.BoxFileName());
    box.AppendMessage(head, text, true, notice);
  }
  void Sync() override {}  // each append above is flushed already

 private:
  int failAt_;
  int calls_ = 0;
};

TEST_F(ReceiveDovecotTest, FilesEveryMessageAnnouncesItAndDeletesOnTheServer) {
  server->ResetMailbox(TestMessages(3));
  // Taken before the run, so that LogoutAfter below can tell this session's logout from earlier
  // ones.
  const size_t logouts = server->Logouts();
  prompt.Expect();
  EXPECT_EQ(Receive(), 3);
  ASSERT_EQ(prompt.asked().size(), 1u);
  EXPECT_EQ(prompt.asked()[0].text, LoadFormat(text::kResultNewMessagesReceived, {int64_t{3}}));
  EXPECT_EQ(prompt.asked()[0].kind, TMsgKind::kInformation);

  const THeadList heads = Heads();
  ASSERT_EQ(heads.size(), 3u);
  EXPECT_EQ(heads[1].subject, "Message 2");
  // The header carries the name as a UTF-8 encoded word and the mailbox holds it in the system
  // charset, so it is converted back before comparing.
  EXPECT_EQ(charset::FromSystem(heads[1].address, "UTF-8"), "张三");
  EXPECT_EQ(heads[1].unread, 1);
  EXPECT_EQ(heads[1].state, sendstate::kReceived);
  EXPECT_NE(heads[1].date, 0);
  // Each message is announced on its own, so three messages give three updates, and the last one
  // carries just the third message's number.
  EXPECT_EQ(hub.Count(Note::kUpdateMsgsDisplay), 3u);
  EXPECT_EQ(hub.calls.back().change, TMsgsChange::kAdded);
  EXPECT_EQ(hub.calls.back().mailbox, LoadText(text::kInbox));
  EXPECT_EQ(hub.calls.back().numbers, std::vector<int32_t>{heads[2].number});

  EXPECT_EQ(server->MessageFiles(), 0u);
  // Three of three messages were deleted when the session ended. POP3 carries out DELE marks at
  // QUIT, so this also shows that the session closed properly.
  EXPECT_NE(server->LogoutAfter(logouts).find("del=3/3"), std::string::npos);
  EXPECT_TRUE(display.Sent("DELE"));
  EXPECT_FALSE(display.Sent("RSET"));
  EXPECT_FALSE(UidlLines()) << "deleting everything on the server empties the list";
  EXPECT_FALSE(manager->CheckState().receiving);
  // A password that worked stays in the manager's list, where later runs of the same core find it.
  EXPECT_TRUE(manager->Passwords().Lookup("127.0.0.1", server->user));
}

TEST_F(ReceiveDovecotTest, LeaveOnServerFetchesEachMessageOnceAcrossRuns) {
  // Has to come before the first Receive, which opens the core on the settings as they are then.
  Set(setting::kLeaveInServer, true);
  server->ResetMailbox(TestMessages(3));
  prompt.Expect();
  EXPECT_EQ(Receive(), 3);
  auto lines = UidlLines();
  ASSERT_TRUE(lines);
  EXPECT_EQ(lines->size(), 3u);
  EXPECT_EQ(server->MessageFiles(), 3u);

  // Nothing new: no box, no sound, no notice, nothing filed.
  std::vector<std::string> sounds;
  run->SetSound([&sounds](const std::string& file) { sounds.push_back(file); });
  std::vector<TNewMail> notices;
  size_t boxesBeforeNotice = 0;
  // Notes how many boxes had been shown when the notice arrived, so that the order of notice and
  // result box can be checked below.
  run->SetNotice([&](const TNewMail& mail) {
    notices.push_back(mail);
    boxesBeforeNotice = prompt.asked().size();
  });
  // No box is announced to the prompt here, because a run without new mail shows none.
  EXPECT_EQ(Receive(), 0);
  EXPECT_TRUE(sounds.empty());
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(Heads().size(), 3u);

  // Added beside the three old messages, whose identifiers stay as they were. The server then
  // holds five, three of them are already listed, and two are fetched.
  AddServerMessages(*server, {TestMessage("Later 1"), TestMessage("Later 2")});
  const size_t boxes = prompt.asked().size();
  prompt.Expect();
  EXPECT_EQ(Receive(), 2);
  // One sound for the run, not one for each of the two messages.
  EXPECT_EQ(sounds, std::vector<std::string>{""}) << "the default beep";
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].count, 2);
  EXPECT_EQ(charset::FromSystem(notices[0].firstSender, "UTF-8"), "张三");
  EXPECT_EQ(boxesBeforeNotice, boxes) << "the desktop hears of it before the result box";
  const std::vector<std::string> subjects = Subjects();
  ASSERT_EQ(subjects.size(), 5u);
  EXPECT_EQ(subjects[3], "Later 1");
  auto after = UidlLines();
  ASSERT_TRUE(after);
  ASSERT_EQ(after->size(), 5u);
  // The three old lines must be the first three of the five, so new identifiers are appended and
  // the old ones are not reordered.
  EXPECT_TRUE(std::equal(lines->begin(), lines->end(), after->begin())) << "kept in order";
}

TEST_F(ReceiveDovecotTest, AFailingConnectionIsReportedAndTheNextOneIsFetched) {
  // The default connection points at a port where nothing listens.
  {
    TSetupManager setup(location.filePath);
    WritePOP3Endpoint(setup, section::kConnection, {TConnectionSecurity::kNone, 1, {}});
    TSettingsPasswordStore store(setup, location.directory, nullptr);
    TConnections others(setup, store);
    TOneConnection second;
    second.Name = "second";
    second.POP3Server = "127.0.0.1";
    second.Account = server->user;
    second.Password = server->password;
    second.Enabled = true;
    second.LeaveIt = true;
    // The name is chosen while the list is still empty, which gives the 1.uid looked for below.
    second.UidlFile = NewUidlFileName(others.Items());
    second.Endpoint = PlainEndpoint();
    // A copy that differs in its switch and its identifier file, so a fetch through it would leave
    // a 2.uid behind.
    TOneConnection disabled = second;
    disabled.Enabled = false;
    disabled.UidlFile = "2.uid";
    others.Items() = {second, disabled};
    others.Save();
  }
  server->ResetMailbox(TestMessages(2));
  prompt.Expect();  // the failed connect
  prompt.Expect();  // the result
  EXPECT_EQ(Receive(), 2);
  ASSERT_EQ(prompt.asked().size(), 2u);
  EXPECT_EQ(prompt.asked()[0].kind, TMsgKind::kError);
  EXPECT_EQ(prompt.asked()[1].text, LoadFormat(text::kResultNewMessagesReceived, {int64_t{2}}));
  EXPECT_EQ(Heads().size(), 2u);
  // The default connection never reached the server, so its own identifier file must not appear.
  EXPECT_FALSE(UidlLines("uidl"));
  ASSERT_TRUE(UidlLines("1.uid"));
  EXPECT_EQ(UidlLines("1.uid")->size(), 2u);
  EXPECT_FALSE(FileExists(MailFile("2.uid"))) << "a disabled connection is not touched";
}

TEST_F(ReceiveDovecotTest, CancellingTheFirstConnectionShowsNoErrorAndTheNextIsFetched) {
  {
    TSetupManager setup(location.filePath);
    TSettingsPasswordStore store(setup, location.directory, nullptr);
    TConnections others(setup, store);
    // Both connections lead to the same account. The two messages can therefore only come through
    // the second one if the cancelled first one left them on the server.
    TOneConnection second = DefaultConnection(setup, store);
    second.Name = "second";
    second.UidlFile = "1.uid";
    others.Items() = {second};
    others.Save();
  }
  server->ResetMailbox(TestMessages(2));
  // Opened by hand because the job below needs the run before it starts, and Receive would build a
  // job of its own that the test could not cancel.
  Open();
  TReceiveJob job(*run, display, {});
  pump.onPump = [&job](int call) {
    if (call == 1) job.Cancel();  // the first wait of the first connection
  };
  prompt.Expect();  // the result
  // The one job object serves both connections, so a cancellation must end with the connection it
  // was meant for and not stop the next.
  EXPECT_EQ(run->Run([&job](TReceiveRequest& request) { return job.Run(request); }), 2);
  ASSERT_EQ(prompt.asked().size(), 1u) << "no error box for a cancellation";
  EXPECT_NE(
      std::find(display.statuses.begin(), display.statuses.end(), LoadText(text::kStatusCancelled)),
      display.statuses.end());
  EXPECT_FALSE(UidlLines("uidl"));
  EXPECT_EQ(Heads().size(), 2u);
}

// Files as the run does and notes how many messages were filed at each flush.
class SyncRecordingFiler final : public TMessageFiler {
 public:
  void Append(TMailBox& box, TMailHead& head, TStream& text, const TAppendNotice& notice) override {
    filer_.Append(box, head, text, notice);
    // Counted after the append returns, so a message whose filing raised would not be included.
    ++appended;
  }
  void Sync() override {
    filer_.Sync();
    syncedAt.push_back(appended);
  }
  int appended = 0;
  std::vector<int> syncedAt;

 private:
  TMailboxFiler filer_;
};

TEST_F(ReceiveDovecotTest, MessagesAreFlushedInBatchesBeforeTheirIdentifiersAndTheirDeletion) {
  server->ResetMailbox(TestMessages(10));
  Open();
  SyncRecordingFiler filer;
  // Must follow Open, which creates a new run.
  run->SetFiler(filer);
  prompt.Expect();
  EXPECT_EQ(Receive(), 10);
  // Before each batch of identifiers is written (by count or by time, so how many there
  // are depends on the machine's speed), before the DELE commands, and before the
  // identifier file is rewritten at the end.
  ASSERT_GE(filer.syncedAt.size(), 2u);
  EXPECT_TRUE(std::is_sorted(filer.syncedAt.begin(), filer.syncedAt.end()));
  // The last two flushes are the one before the DELE commands and the one before the identifier
  // file is rewritten, and both must cover all ten messages. Flushes at 6, 10, 10 would pass; 6,
  // 9, 10 would mean that deletion began with one message not yet flushed.
  EXPECT_EQ(filer.syncedAt[filer.syncedAt.size() - 2], 10);
  EXPECT_EQ(filer.syncedAt.back(), 10);
  EXPECT_EQ(Heads().size(), 10u);
  EXPECT_EQ(server->MessageFiles(), 0u);
}

// Files as the run does and notes, for each message, whether its text came from memory.
class SourceRecordingFiler final : public TMessageFiler {
 public:
  void Append(TMailBox& box, TMailHead& head, TStream& text, const TAppendNotice& notice) override {
    // The stream's type tells the source: a TMemoryStream is text held in memory, and another
    // stream type counts as a file.
    fromMemory.push_back(dynamic_cast<TMemoryStream*>(&text) != nullptr);
    filer_.Append(box, head, text, notice);
  }
  void Sync() override { filer_.Sync(); }
  std::vector<bool> fromMemory;

 private:
  TMailboxFiler filer_;
};

// A message up to the filing limit is written once, into the mailbox, from memory; a
// larger one comes through its temporary file. Both are stored exactly.
TEST_F(ReceiveDovecotTest, MessagesUpToTheFilingLimitAreFiledFromMemoryLargerOnesThroughAFile) {
  // The bodies come to 118,890 bytes for Middle (6000 lines) and 2,488,890 bytes for Huge (130,000
  // lines), one on each side of the limit.
  const std::vector<std::string> texts = {TestMessage("Middle", 6000), TestMessage("Huge", 130000)};
  // Doubled because line ends grow from LF to CR LF on the way. That adds at most one byte for
  // each byte, so twice the size is an upper bound for what arrives.
  ASSERT_LT(texts[0].size() * 2, static_cast<size_t>(kFilingMemoryLimit));
  ASSERT_GT(texts[1].size(), static_cast<size_t>(kFilingMemoryLimit));
  server->ResetMailbox(texts);
  Open();
  SourceRecordingFiler filer;
  run->SetFiler(filer);
  prompt.Expect();
  EXPECT_EQ(Receive(), 2);
  EXPECT_EQ(filer.fromMemory, (std::vector<bool>{true, false}));
  const THeadList heads = Heads();
  ASSERT_EQ(heads.size(), 2u);
  TMailBox inbox(MailFile("in"));
  for (size_t i = 0; i < texts.size(); ++i) {
    std::string expected;
    // The test text has bare LF, while the stored text has CR LF. The comparison is byte for byte,
    // so each line end is widened here first.
    for (char c : texts[i]) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
    TMemoryStream stored;
    ASSERT_TRUE(inbox.ReadMessage(heads[i].number, stored));
    EXPECT_EQ(stored.Bytes(), expected) << heads[i].subject;
  }
}

TEST_F(ReceiveDovecotTest, AFilingFailureEndsWithResetSoTheServerDeletesNothing) {
  server->ResetMailbox(TestMessages(5));
  const size_t logouts = server->Logouts();
  Open();
  // Messages 1 and 2 are stored and the third append raises.
  FailingFiler filer(3);
  run->SetFiler(filer);
  prompt.Expect();  // the filing failure
  prompt.Expect();  // two messages did arrive
  EXPECT_EQ(Receive(), 2);
  EXPECT_EQ(prompt.asked()[0].kind, TMsgKind::kError);
  EXPECT_NE(prompt.asked()[0].text.find("in.BOX"), std::string::npos) << prompt.asked()[0].text;
  EXPECT_EQ(Subjects(), (std::vector<std::string>{"Message 1", "Message 2"}));
  // The session said RSET and QUIT: no DELE, and the server keeps all five.
  const std::string logout = server->LogoutAfter(logouts);
  EXPECT_NE(logout.find("Logged out"), std::string::npos) << logout;
  // None of the five was deleted, not even the two that were stored, because the session was
  // reset.
  EXPECT_NE(logout.find("del=0/5"), std::string::npos) << logout;
  EXPECT_TRUE(display.Sent("RSET"));
  EXPECT_FALSE(display.Sent("DELE"));
  EXPECT_EQ(server->MessageFiles(), 5u);
  // The two stored messages are recorded, so the next run fetches only the rest.
  ASSERT_TRUE(UidlLines());
  EXPECT_EQ(UidlLines()->size(), 2u);
  TMailboxFiler working;
  // The same run object goes on with a working filer, so what it skips next comes from the
  // identifiers recorded in the failed run.
  run->SetFiler(working);
  prompt.Expect();
  EXPECT_EQ(Receive(), 3);
  EXPECT_EQ(Heads().size(), 5u);
  // Three were fetched, yet all five are gone: the two stored in the failed run are deleted now
  // without being fetched again.
  EXPECT_EQ(server->MessageFiles(), 0u);
}

TEST_F(ReceiveDovecotTest, RulesFileIntoUserMailboxesAndAMissingBoxFallsBackToTheInbox) {
  server->ResetMailbox(
      {TestMessage("Report for work"), TestMessage("Holiday"), TestMessage("Lost and found")});
  Open();
  // NewBox returns the base name of the box's file, which Subjects needs; the rule itself goes by
  // the shown name.
  const std::string workBase = manager->Registry().NewBox("Work");
  TFilterRule toWork;
  // The case differs from the subject "Report for work" on purpose, as "lost" does from "Lost and
  // found" below, since conditions match without regard to it.
  toWork.SubjectCond = "FOR WORK";
  toWork.TargetBox = "work";  // names compare without letter case
  TFilterRule toGone;
  toGone.SubjectCond = "lost";
  toGone.TargetBox = "Gone";
  assistant->ReplaceRules({toWork, toGone});
  prompt.Expect();  // the missing box
  prompt.Expect();  // the result
  EXPECT_EQ(Receive(), 3);
  EXPECT_EQ(prompt.asked()[0].text, LoadFormat(text::kWarningAssistantBoxMissing, {"Gone"}));
  EXPECT_EQ(prompt.asked()[0].kind, TMsgKind::kWarning);
  EXPECT_EQ(Subjects(workBase), std::vector<std::string>{"Report for work"});
  EXPECT_EQ(Subjects(), (std::vector<std::string>{"Holiday", "Lost and found"}));
  // Takes the first message update and passes over other kinds of note. It belongs to the first
  // message, which the rule sent to Work.
  auto added = std::find_if(hub.calls.begin(), hub.calls.end(), [](const RecordingHub::Call& call) {
    return call.note == Note::kUpdateMsgsDisplay;
  });
  ASSERT_NE(added, hub.calls.end());
  // The box's own spelling is announced, not the "work" written in the rule.
  EXPECT_EQ(added->mailbox, "Work");
}

TEST_F(ReceiveDovecotTest, ARefusedPasswordCancelledAtThePromptQuitsWithoutAnErrorBox) {
  {
    TSetupManager setup(location.filePath);
    setup.Write(setting::kPOP3Password, "");
  }
  server->ResetMailbox(TestMessages(1));
  std::vector<std::string> addresses;
  // Returning false means that the user cancelled. The addresses are collected to show that the
  // request came once and named the account on its server.
  EXPECT_EQ(Receive([&addresses](std::string_view address, std::string&, bool&) {
              addresses.emplace_back(address);
              return false;
            }),
            0);
  EXPECT_EQ(addresses, std::vector<std::string>{AccountOnServer(server->user, "127.0.0.1")});
  EXPECT_TRUE(prompt.asked().empty());
  EXPECT_EQ(server->MessageFiles(), 1u);
  // A cancelled request must leave nothing in the session's password list, or a later run would
  // not ask again.
  EXPECT_FALSE(manager->Passwords().Lookup("127.0.0.1", server->user));
}

TEST_F(ReceiveDovecotTest, ATypedPasswordIsRememberedForTheRestOfTheRun) {
  {
    TSetupManager setup(location.filePath);
    setup.Write(setting::kPOP3Password, "");
  }
  server->ResetMailbox(TestMessages(1));
  int asked = 0;
  auto typeIt = [&](std::string_view, std::string& password, bool&) {
    ++asked;
    password = server->password;
    return true;
  };
  prompt.Expect();
  EXPECT_EQ(Receive(typeIt), 1);
  // The mailbox is refilled but the core stays open, so the second run can use the password list
  // of the first.
  server->ResetMailbox(TestMessages(1));
  prompt.Expect();
  EXPECT_EQ(Receive(typeIt), 1);
  EXPECT_EQ(asked, 1);
  // The display collects the counters of both runs, so the front one is the first shown in the
  // first run.
  EXPECT_EQ(display.counters.front(), LoadFormat(text::kProgressAllLeft, {int64_t{1}, int64_t{1}}));
  EXPECT_EQ(passwords->Read({"127.0.0.1", server->user, "Connection", "POP3Password"}), "")
      << "not kept beyond the run unless asked";
}

TEST_F(ReceiveDovecotTest, ATypedPasswordTheUserKeepsIsInTheStoreForTheNextStart) {
  {
    TSetupManager setup(location.filePath);
    setup.Write(setting::kPOP3Password, "");
  }
  server->ResetMailbox(TestMessages(1));
  // A wrong password first, kept: only the one that worked reaches the store.
  std::vector<std::string> typed = {"wrong", server->password};
  auto typeIt = [&](std::string_view, std::string& password, bool& keep) {
    password = typed.front();
    // Each request uses up one entry: "wrong" first, then the right password. An empty list at the
    // end proves that both were asked for.
    typed.erase(typed.begin());
    keep = true;
    return true;
  };
  prompt.Expect(msgresult::kYes);  // try another password
  prompt.Expect();                 // the new mail
  EXPECT_EQ(Receive(typeIt), 1);
  EXPECT_TRUE(typed.empty());
  EXPECT_EQ(passwords->Read({"127.0.0.1", server->user, "Connection", "POP3Password"}),
            server->password);

  // Drops the core together with its password list. The next Receive opens a new one on the same
  // settings file, so the password can only come from the store.
  Close();
  server->ResetMailbox(TestMessages(1));
  prompt.Expect();
  EXPECT_EQ(Receive([](std::string_view, std::string&, bool&) {
              ADD_FAILURE() << "the kept password is used";
              return false;
            }),
            1);
}

}  // namespace
}  // namespace kestrel::test
