// The connection list in the settings file, the identifier file names and log, the run's
// refusal without a server, and the automatic check's clock.

#include "settings/file_io.h"
#include "settings/keyring_password_store.h"
#include "settings/password_store.h"
#include "settings/root_files.h"
#include "settings/setup_manager.h"
#include "settings/startup.h"
#include "app/system_manager.h"
#include "assistant/assist_file.h"
#include "assistant/mail_assistant.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "store/idx_file.h"
#include "store/stream.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/temp_dir.h"
#include "transfer/identifier_log.h"
#include "transfer/pop_connections.h"
#include "transfer/receive_run.h"
#include "transfer/receive_run_session.h"

#include <gtest/gtest.h>

namespace kestrel::test {
namespace {

using Note = test::RecordingHub::Note;

// Exercises the settings-backed connection list, the identifier files and their log, the receive
// run and the automatic check's clock against a mail root made in a temporary directory. The
// password store is built on the manager's setup, so connections, passwords and runs share one
// settings file. The prompt and hub are test doubles that record what was asked and announced.
// Tests of a whole run hand it a callback in place of the real job, so they can inspect the
// request and the shared check state while the run is open. The other tests read settings and
// files back after each step.
class ReceiveRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    location = {dir.path(), dir.File(kSettingsFileName)};
    // The root has to exist before the manager opens the settings file in it, and the password
    // store needs the manager's setup. A fatal failure here also skips the test body, so no test
    // dereferences the empty pointers.
    ASSERT_TRUE(InitializeMailRoot(location, prompt));
    manager = std::make_unique<TSystemManager>(location.filePath, hub, prompt);
    passwords = std::make_unique<TSettingsPasswordStore>(manager->Setup(), dir.path(), nullptr);
  }

  // Derives the fields from the name, so a mixed-up entry shows in whichever field is compared.
  // Enabled and LeaveIt get the opposite of what a section without these keys loads as, so a value
  // lost on saving would be noticed.
  TOneConnection Connection(const std::string& name, const std::string& uidlFile) {
    TOneConnection c;
    c.Name = name;
    c.POP3Server = name + ".example.test";
    c.Account = "user-" + name;
    c.Password = "pw-" + name;
    c.Enabled = true;
    c.LeaveIt = false;
    c.UidlFile = uidlFile;
    return c;
  }

  // Members are destroyed in reverse order: the password store goes before the manager, and the
  // directory goes last, after everything that uses files in it.
  TempDir dir;
  TSettingsLocation location;
  ScriptedPrompt prompt;
  RecordingHub hub;
  std::unique_ptr<TSystemManager> manager;
  std::unique_ptr<TSettingsPasswordStore> passwords;
};

TEST_F(ReceiveRunTest, ConnectionsSaveRenumberedAndLoadBackWithTheirPasswords) {
  TSetupManager& setup = manager->Setup();
  TConnections list(setup, *passwords);
  list.Items() = {Connection("a", "1.uid"), Connection("b", "2.uid"), Connection("c", "3.uid")};
  list.Save();
  // Dropping the middle entry makes "c" move from Connection3 to Connection2. The second Save
  // therefore has to renumber the sections and remove the third one, which the shorter list no
  // longer covers.
  list.Items().erase(list.Items().begin() + 1);
  list.Save();
  setup.Reopen();
  // The default of -1 keeps a missing key apart from a stored count.
  EXPECT_EQ(setup.ReadNumber(section::kOtherConnections, "Total", -1), 2);
  EXPECT_FALSE(setup.SectionExists("Connection3"));
  EXPECT_EQ(setup.ReadText("Connection2", "Name"), "c");
  const std::string stored = setup.ReadText("Connection2", "Password");
  EXPECT_FALSE(stored.empty());
  EXPECT_EQ(stored.find("pw-c"), std::string::npos) << "never stored in the clear";

  TConnections loaded(setup, *passwords);
  loaded.Load();
  ASSERT_EQ(loaded.Items().size(), 2u);
  EXPECT_EQ(loaded.Items()[1].Password, "pw-c");
  // The identifier file stays with its connection: "c" is now number 2 but still uses 3.uid.
  // Taking the name from the section number would give it the identifiers of the deleted "b".
  EXPECT_EQ(loaded.Items()[1].UidlFile, "3.uid");
  EXPECT_FALSE(loaded.Items()[1].LeaveIt);
  EXPECT_TRUE(loaded.Items()[1].Enabled);
}

TEST_F(ReceiveRunTest, TheRunListStartsWithTheDefaultConnectionFromTheMainSettings) {
  TSetupManager& setup = manager->Setup();
  setup.Write(setting::kPOP3Host, "pop.example.test");
  setup.Write(setting::kPOP3Account, "me");
  // The entry names the same host and account as the two settings just written; list[0].Password
  // below shows that the run list finds it by them.
  passwords->Save({"pop.example.test", "me", "Connection", "POP3Password"}, "secret");
  TConnections others(setup, *passwords);
  others.Items() = {Connection("x", "1.uid")};
  others.Save();
  // A section written by hand: the defaults of the missing keys.
  setup.WriteNumber(section::kOtherConnections, "Total", 2);
  setup.WriteText("Connection2", "Name", "bare");

  const std::vector<TOneConnection> list = BuildRunList(setup, *passwords);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].Name, LoadText(text::kListEntryDefaultConnection));
  EXPECT_EQ(list[0].POP3Server, "pop.example.test");
  EXPECT_EQ(list[0].Password, "secret");
  EXPECT_TRUE(list[0].Enabled);
  EXPECT_FALSE(list[0].LeaveIt);
  EXPECT_EQ(list[0].UidlFile, "uidl");
  EXPECT_EQ(list[1].Name, "x");
  // The section holds nothing but a name, so it loads as disabled and with LeaveIt set. It is
  // still in the list: BuildRunList does not filter out disabled connections, and whoever walks
  // the list must check Enabled.
  EXPECT_FALSE(list[2].Enabled);
  EXPECT_TRUE(list[2].LeaveIt);
  EXPECT_TRUE(list[2].UidlFile.empty());
}

TEST_F(ReceiveRunTest, NewIdentifierFileTakesTheSmallestFreeNumber) {
  EXPECT_EQ(NewUidlFileName({}), "1.uid");
  // Gaps are filled first: with 1 and 3 taken the answer is 2, not 4.
  EXPECT_EQ(NewUidlFileName({Connection("a", "1.uid"), Connection("b", "3.uid")}), "2.uid");
  EXPECT_EQ(NewUidlFileName({Connection("a", "2.txt"), Connection("b", "x.uid")}), "1.uid");
  std::vector<TOneConnection> all;
  // The search ends at 1000. With every number up to there in use the result is 1000.uid again, so
  // a name is unique only while a lower number is free.
  for (int k = 1; k <= 1000; ++k) all.push_back(Connection("c", UidFileName(k)));
  EXPECT_EQ(NewUidlFileName(all), "1000.uid");
}

TEST_F(ReceiveRunTest, IdentifierLogAppendsFullBatchesAndRewritesWhole) {
  const TSetupManager& setup = manager->Setup();
  const std::string path = RootFilePath(setup, "1.uid");
  dir.Write("mail/1.uid", "old");  // written by hand, without a line end
  // A batch is two identifiers. The other limit is an hour, so that elapsed time cannot cause a
  // write during the test and only the count or Flush does.
  TIdentifierLog log(setup, "1.uid", {2, std::chrono::hours(1)});
  log.Add("a");
  EXPECT_EQ(dir.Read("mail/1.uid"), "old");
  // The second identifier fills the batch and both are written. The file ended without a line
  // break, so one is put in first; otherwise "old" and "a" would run together as one identifier.
  log.Add("b");
  EXPECT_EQ(dir.Read("mail/1.uid"), "old\r\na\r\nb\r\n");
  log.Add("c");
  // "c" is only half a batch and would stay in memory without the explicit Flush.
  log.Flush();
  EXPECT_EQ(dir.Read("mail/1.uid"), "old\r\na\r\nb\r\nc\r\n");
  // Rewrite replaces the contents instead of appending, so "old", which is not in the new list,
  // disappears. An empty list removes the file rather than leaving one of zero length.
  log.Rewrite({"a", "b", "c", "d"});
  EXPECT_EQ(dir.Read("mail/1.uid"), "a\r\nb\r\nc\r\nd\r\n");
  log.Rewrite({});
  EXPECT_FALSE(FileExists(path));
}

// What a killed session left in its pending list: only entries whose message is in its
// mailbox (a present record of that identity, offset and length) are recorded, once; an
// entry whose record was never written, one cut short, and one naming a mailbox that is
// gone are dropped, and the list goes.
TEST_F(ReceiveRunTest, PendingEntriesAreRecordedOnlyForMessagesInTheirMailbox) {
  const TSetupManager& setup = manager->Setup();
  const std::string base = RootFilePath(setup, "in");
  TMailBox box(base);
  std::vector<TIdxRecord> noted;
  // The callback receives the index record of each stored message, which gives the pending entries
  // below real identities, offsets and lengths.
  auto append = [&](const std::string& text) {
    TMailHead head;
    head.number = kNoMessage;
    TMemoryStream stream(text);
    box.AppendMessage(head, stream, false,
                      [&](const TIdxRecord& record) { noted.push_back(record); });
  };
  append("first");
  append("second");
  const std::string gone = RootFilePath(setup, "gone");
  // One pending line: identity, offset, length and identifier separated by spaces, then a tab, the
  // mailbox path without extension, and CRLF.
  auto entry = [](const TIdxRecord& r, const std::string& uidl, const std::string& path) {
    return std::to_string(r.Identity()) + " " + std::to_string(r.Offset()) + " " +
           std::to_string(r.Length()) + " " + uidl + "\t" + path + "\r\n";
  };
  // The last identity plus one belongs to no record in the mailbox. The next entry keeps a real
  // identity and offset but has a length one too large, so matching on identity alone would
  // wrongly accept it.
  TIdxRecord unwritten = noted[1];
  unwritten.SetIdentity(noted[1].Identity() + 1);
  TIdxRecord moved = noted[1];
  moved.SetLength(noted[1].Length() + 1);
  dir.Write("mail/uidl", "known\r\n");
  // Of the seven entries only "one" and "two" count. "known" matches a message but is already in
  // the list, "never" and "elsewhere" match no record, "lost-box" names a mailbox that does not
  // exist, and the last is cut after 12 characters.
  dir.Write("mail/uidl.pending",
            entry(noted[0], "one", base) + entry(noted[1], "known", base) +
                entry(unwritten, "never", base) + entry(moved, "elsewhere", base) +
                entry(noted[1], "lost-box", gone) + entry(noted[1], "two", base) +
                entry(noted[0], "cut", base).substr(0, 12));
  TIdentifierList known = TIdentifierLog::Load(setup, "uidl");
  // The list passed in is extended in place and the identifier file is brought to the same state,
  // so the caller need not load it again.
  EXPECT_EQ(TIdentifierLog::RecoverPending(setup, "uidl", known), 2u);
  EXPECT_EQ(known, (std::vector<std::string>{"known", "one", "two"}));
  EXPECT_EQ(LoadRootList(setup, "uidl"), known);
  EXPECT_FALSE(FileExists(RootFilePath(setup, "uidl.pending")));
  EXPECT_FALSE(FileExists(gone + kIndexExtension)) << "looking made no mailbox";
  // The pending list is gone by now, so a repeated recovery adds nothing.
  EXPECT_EQ(TIdentifierLog::RecoverPending(setup, "uidl", known), 0u);
}

TEST_F(ReceiveRunTest, WithoutADefaultServerTheRunOnlySaysSo) {
  TConnections others(manager->Setup(), *passwords);
  // An enabled connection is present on purpose: a missing default server stops the whole run, not
  // just its own entry.
  others.Items() = {Connection("x", "1.uid")};
  others.Save();
  TMailAssistant assistant(JoinPath(manager->Setup().MailRoot(), kAssistFileName));
  TReceiveRun run(*manager, assistant, *passwords, TNullPump::Instance());
  bool ran = false;
  prompt.Expect();
  // The callback would return 1, so the result of 0 confirms that it was not used.
  EXPECT_EQ(run.Run([&ran](TReceiveRequest&) {
    ran = true;
    return 1;
  }),
            0);
  EXPECT_FALSE(ran);
  EXPECT_EQ(prompt.asked()[0].text, LoadText(text::kErrorSetUpServerInformationFirst));
  EXPECT_EQ(prompt.asked()[0].kind, TMsgKind::kInformation);
}

TEST_F(ReceiveRunTest, TheRunHoldsTheReceivingFlagAndClearsTheClockAfterwards) {
  manager->Setup().Write(setting::kPOP3Host, "pop.example.test");
  manager->Setup().Write(setting::kPOP3Account, "me");
  TMailAssistant assistant(JoinPath(manager->Setup().MailRoot(), kAssistFileName));
  TReceiveRun run(*manager, assistant, *passwords, TNullPump::Instance());
  // An arbitrary count other than zero, so that the reset after the run can be seen.
  manager->CheckState().ticks = 77;
  bool receiving = false;
  EXPECT_EQ(run.Run([&](TReceiveRequest& request) {
    // The flag has to be read inside the callback, because the run has cleared it again by the
    // time Run returns.
    receiving = manager->CheckState().receiving;
    EXPECT_EQ(request.connections->size(), 1u);
    return 0;
  }),
            0);
  EXPECT_TRUE(receiving);
  EXPECT_FALSE(manager->CheckState().receiving);
  EXPECT_EQ(manager->CheckState().ticks, 0u);
}

TEST_F(ReceiveRunTest, AConnectionWithoutIdentifierFileIsRefusedBeforeConnecting) {
  TMailAssistant assistant(JoinPath(manager->Setup().MailRoot(), kAssistFileName));
  TReceiveRun run(*manager, assistant, *passwords, TNullPump::Instance());
  TReceiveSession session(TNullPump::Instance(), prompt);
  std::vector<TOneConnection> list = {Connection("bare", "")};
  TReceiveRequest request;
  request.connections = &list;
  prompt.Expect();
  // Calling the loop directly with a session of the test's own lets ConnectCount prove that the
  // refusal came before any connection.
  EXPECT_EQ(run.ConnectionLoop(session, request), 0);
  EXPECT_EQ(prompt.asked()[0].text, LoadFormat(text::kErrorNoUidlFile, {"bare"}));
  EXPECT_EQ(prompt.asked()[0].kind, TMsgKind::kError);
  EXPECT_EQ(session.ConnectCount(), 0);
}

TEST_F(ReceiveRunTest, AutomaticCheckEveryMinuteIsTheThreeHundredthTick) {
  TCachedSettings& settings = manager->Settings();
  settings.autoCheck = true;
  settings.autoCheckMinutes = 1;
  // 300 ticks to the minute means one tick every 200 ms. The loop makes 299 of them without a
  // request; the next one sends it and sets the count back to zero.
  for (int tick = 1; tick < 300; ++tick) ASSERT_FALSE(AutoCheckTick(*manager)) << tick;
  EXPECT_TRUE(AutoCheckTick(*manager));
  EXPECT_EQ(hub.Count(Note::kCheckRequest), 1u);
  EXPECT_EQ(manager->CheckState().ticks, 0u);

  // While a run is open the clock goes on; the check follows on the first tick after it.
  manager->CheckState().sending = true;
  // The count passes 300 while sending blocks the check and is not reset. The limit must therefore
  // be tested as "at least", since an exact match would already have been missed.
  for (int tick = 1; tick <= 310; ++tick) ASSERT_FALSE(AutoCheckTick(*manager));
  manager->CheckState().sending = false;
  EXPECT_TRUE(AutoCheckTick(*manager));

  // Zero minutes switches the check off even with autoCheck set. It also clears the count, so
  // turning it on later starts a full interval.
  settings.autoCheckMinutes = 0;
  manager->CheckState().ticks = 5;
  EXPECT_FALSE(AutoCheckTick(*manager));
  EXPECT_EQ(manager->CheckState().ticks, 0u);
  EXPECT_EQ(hub.Count(Note::kCheckRequest), 2u);
}

}  // namespace
}  // namespace kestrel::test
