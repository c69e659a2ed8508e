// A receive run killed part-way: every identifier it recorded names a stored message,
// and the next run records the rest of what it stored instead of fetching it again.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <thread>

#include "tests/transfer/receive_fixture.h"

namespace kestrel::test {
namespace {

const ::testing::Environment* const server = ::testing::AddGlobalTestEnvironment(new ReceiveServer);

using ReceiveKillTest = ReceiveFixture;

constexpr int kMessages = 300;

int64_t IndexRecords(const std::string& indexFile) {
  struct stat info {};
  if (::stat(indexFile.c_str(), &info) != 0 || info.st_size < static_cast<off_t>(kIdxHeaderSize))
    return 0;
  return static_cast<int64_t>((static_cast<size_t>(info.st_size) - kIdxHeaderSize) /
                              kIdxRecordSize);
}

TEST_F(ReceiveKillTest, AKilledRunLosesNothingAndTheNextFetchesNothingTwice) {
  Set(setting::kLeaveInServer, true);
  server->ResetMailbox(TestMessages(kMessages));
  const std::string index = MailFile("in.IND");

  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    Open();
    Receive();
    _exit(0);
  }
  // Kill it once a good part of the mail is stored, wherever it is then.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (IndexRecords(index) < kMessages / 3 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it could be killed";

  const std::vector<std::string> stored = Subjects();
  const size_t recorded = UidlLines().value_or(std::vector<std::string>{}).size();
  ASSERT_LT(stored.size(), static_cast<size_t>(kMessages));
  EXPECT_LE(recorded, stored.size()) << "an identifier of a message not on disk";
  for (size_t i = 0; i < stored.size(); ++i)
    EXPECT_EQ(stored[i], "Message " + std::to_string(i + 1));

  // The next run records what the killed one filed from its pending list and fetches
  // only the rest: every message once.
  prompt.Expect();
  EXPECT_EQ(Receive(), kMessages - static_cast<int>(stored.size()));
  std::map<std::string, int> copies;
  for (const std::string& subject : Subjects()) ++copies[subject];
  EXPECT_EQ(copies.size(), static_cast<size_t>(kMessages)) << "every message stored";
  for (const auto& [subject, count] : copies) EXPECT_EQ(count, 1) << subject;
  EXPECT_EQ(UidlLines()->size(), static_cast<size_t>(kMessages));
  EXPECT_FALSE(FileExists(MailFile("uidl.pending")));
}

}  // namespace
}  // namespace kestrel::test
