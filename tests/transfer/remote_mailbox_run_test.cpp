// The remote mailbox's sessions against a real Dovecot: the listing marks what was
// fetched before, and carrying out the marks fetches, keeps and deletes on the server
// exactly what they say.

#include <algorithm>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "tests/transfer/receive_fixture.h"
#include "transfer/remote_mailbox_run.h"

namespace kestrel::test {
namespace {

// Runs the remote mailbox commands against a live mail server: a listing fills the mark list, the
// test changes marks, and execution carries them out. Results are checked on the server, in the
// inbox and in the list that remains. The server is registered at namespace scope so that it
// exists before the tests start, and GoogleTest owns it. Each test resets the mailbox and prepares
// its settings before it calls OpenRemote.
const ::testing::Environment* const server = ::testing::AddGlobalTestEnvironment(new ReceiveServer);

class RemoteMailboxRunTest : public ReceiveFixture {
 protected:
  // Open comes first because the sound hook and the remote run both use the receive run.
  // Connections must be in the settings file before this call to appear among the servers.
  void OpenRemote() {
    Open();
    run->SetSound([this](const std::string& file) { sounds.push_back(file); });
    remoteRun = std::make_unique<TRemoteMailboxRun>(*run, remote);
  }
  // Works on server 0, the default connection. Each command gets a fresh job, and the lambda
  // passes the prepared request on to it.
  int RunOn(TRemoteCommand command) {
    TReceiveJob job(*run, display, {});
    return remoteRun->Run(0, command, [&job](TReceiveRequest& request) { return job.Run(request); });
  }
  std::vector<std::string> ListedSubjects() {
    std::vector<std::string> subjects;
    for (const TMsgHeader& header : remote.MarkList(0)) subjects.push_back(header.Subject);
    return subjects;
  }
  std::vector<uint8_t> Marks() {
    std::vector<uint8_t> marks;
    for (const TMsgHeader& header : remote.MarkList(0)) marks.push_back(header.Mark);
    return marks;
  }

  // Declared before remoteRun, which is built on it, and so destroyed after it.
  TRemoteMailbox remote;
  std::unique_ptr<TRemoteMailboxRun> remoteRun;
  std::vector<std::string> sounds;
};

TEST_F(RemoteMailboxRunTest, ListsMarksAndCarriesTheMarksOutOnTheServer) {
  server->ResetMailbox(TestMessages(4));
  OpenRemote();
  ASSERT_EQ(remote.Servers().size(), 1u);
  prompt.Expect();
  EXPECT_EQ(RunOn(TRemoteCommand::kListHeaders), 4);
  ASSERT_EQ(prompt.asked().size(), 1u);
  EXPECT_EQ(prompt.asked()[0].text,
            LoadFormat(text::kResultEnvelopeInformationMessagesReceived, {int64_t{4}}));
  EXPECT_EQ(sounds, std::vector<std::string>{""}) << "the default beep";
  EXPECT_EQ(ListedSubjects(),
            (std::vector<std::string>{"Message 1", "Message 2", "Message 3", "Message 4"}));
  EXPECT_EQ(Marks(), std::vector<uint8_t>(4, remotemark::kFetchDelete)) << "nothing fetched yet";
  EXPECT_TRUE(Heads().empty()) << "a listing files nothing";
  EXPECT_FALSE(manager->CheckState().receiving);

  // Message 2 keeps its first mark, fetch and delete. Execution thus fetches 1 and 2, deletes 2
  // and 3, and leaves 4 alone, which gives a result of 2 and two files on the server.
  ASSERT_EQ(remote.Mark(0, {0}, remotemark::kFetchKeep), TRemoteMailbox::TMarkResult::kMarked);
  ASSERT_EQ(remote.Mark(0, {2}, remotemark::kDeleteOnly), TRemoteMailbox::TMarkResult::kMarked);
  ASSERT_EQ(remote.Mark(0, {3}, remotemark::kFetched), TRemoteMailbox::TMarkResult::kMarked);
  prompt.Expect();
  EXPECT_EQ(RunOn(TRemoteCommand::kExecute), 2);
  EXPECT_EQ(prompt.asked().back().text, LoadFormat(text::kResultNewMessagesReceived, {int64_t{2}}));

  // On the server: the kept and the untouched message; in the inbox: the two fetched.
  EXPECT_EQ(server->MessageFiles(), 2u);
  EXPECT_EQ(Subjects(), (std::vector<std::string>{"Message 1", "Message 2"}));
  EXPECT_EQ(ListedSubjects(), (std::vector<std::string>{"Message 1", "Message 4"}));
  // Entries that survive keep the marks they were given; execution does not turn the fetched
  // message 1 into kFetched.
  EXPECT_EQ(Marks(), (std::vector<uint8_t>{remotemark::kFetchKeep, remotemark::kFetched}));

  // Listed again: the kept message counts as fetched, the untouched one as new.
  prompt.Expect();
  EXPECT_EQ(RunOn(TRemoteCommand::kListHeaders), 2);
  EXPECT_EQ(ListedSubjects(), (std::vector<std::string>{"Message 1", "Message 4"}));
  // A new listing works the marks out again from the recorded identifiers. Message 4 was only
  // marked as fetched by hand and never recorded, so it returns to fetch and delete.
  EXPECT_EQ(Marks(), (std::vector<uint8_t>{remotemark::kFetched, remotemark::kFetchDelete}));
}

TEST_F(RemoteMailboxRunTest, ADisabledConnectionIsListedAndNothingRunsBeforeAListing) {
  server->ResetMailbox(TestMessages(2));
  {
    // The block closes this separate settings object before OpenRemote reads the same file.
    TSetupManager setup(location.filePath);
    TOneConnection other;
    other.Name = "other";
    other.POP3Server = "127.0.0.1";
    other.Account = server->user;
    // Disabled connections are offered here too, and can be listed, as the run on server 1 below
    // shows.
    other.Enabled = false;
    other.UidlFile = "1.uid";
    other.Endpoint = PlainEndpoint();
    other.Password = server->password;
    TSettingsPasswordStore store(setup, location.directory, nullptr);
    TConnections connections(setup, store);
    connections.Items().push_back(other);
    connections.Save();
  }
  OpenRemote();
  ASSERT_EQ(remote.Servers().size(), 2u);
  EXPECT_EQ(remote.Servers()[1].name, "other");
  // Execute before anything was listed does nothing at all.
  TReceiveJob job(*run, display, {});
  int runs = 0;
  // Counts how often a command gets as far as the job; zero shows that the early execute was
  // turned away before it.
  const TReceiveRunner runner = [&](TReceiveRequest& request) {
    ++runs;
    return job.Run(request);
  };
  EXPECT_EQ(remoteRun->Run(1, TRemoteCommand::kExecute, runner), 0);
  EXPECT_EQ(runs, 0);
  prompt.Expect();
  EXPECT_EQ(remoteRun->Run(1, TRemoteCommand::kListHeaders, runner), 2);
  EXPECT_EQ(remote.MarkList(1).size(), 2u);
  // Each server has its own list, so listing server 1 leaves that of server 0 empty.
  EXPECT_TRUE(remote.MarkList(0).empty());
}

}  // namespace
}  // namespace kestrel::test
