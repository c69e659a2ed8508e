// A process killed in the middle of appending leaves a mailbox that opens, holds every
// message whose append had returned, and issues no identity twice.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "store/idx_file.h"
#include "tests/support/temp_dir.h"

namespace kestrel {
namespace {

std::string TextOf(int k) {
  return "message " + std::to_string(k) + "\r\n" + std::string(k % 3000, 'x');
}

// Appends messages 0, 1, ... one way or the other, reporting (k, identity) after each.
[[noreturn]] void AppendForever(const std::string& base, int out, int first) {
  TMailBox box(base);
  for (int k = first;; ++k) {
    TMailHead head;
    head.number = kNoMessage;
    head.subject = std::to_string(k);
    if (k % 2 == 0) {
      TMemoryStream text{TextOf(k)};
      box.AppendMessage(head, text);
    } else {
      TFileStream file(box.BeginAppend(), TFileStream::TMode::kAppend);
      file.Write(TextOf(k));
      file.Flush();
      box.CompleteAppend(head);
    }
    int32_t report[2] = {k, head.number};
    if (::write(out, report, sizeof report) != sizeof report) ::_exit(3);
  }
}

TEST(IdxCrash, KilledAppendsLoseNothingAndDuplicateNothing) {
  test::TempDir dir;
  const std::string base = dir.File("in");
  std::map<int32_t, int> returned;  // identity -> message number k
  std::mt19937 rng(7);
  int next = 0;
  for (int round = 0; round < 25; ++round) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      AppendForever(base, fds[1], next);
    }
    ::close(fds[1]);
    // Let a few appends complete, then kill at a random moment of a later one.
    int32_t report[2];
    auto take = [&] {
      returned[report[1]] = report[0];
      next = std::max(next, report[0] + 1);
    };
    for (unsigned wanted = 1 + rng() % 4; wanted > 0; --wanted) {
      pollfd ready{fds[0], POLLIN, 0};
      if (::poll(&ready, 1, 10000) != 1 || ::read(fds[0], report, sizeof report) != sizeof report)
        break;
      take();
    }
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    while (::read(fds[0], report, sizeof report) == sizeof report) take();
    ::close(fds[0]);
    next += 1;  // the message being appended when killed may or may not be there

    SCOPED_TRACE(round);
    TMailBox box(base);
    THeadList heads;
    box.LoadHeads(heads);
    std::set<int32_t> seen;
    for (const TMailHead& h : heads) EXPECT_TRUE(seen.insert(h.number).second) << h.number;
    for (const auto& [id, k] : returned) {
      TMemoryStream text;
      ASSERT_TRUE(box.ReadMessage(id, text)) << id;
      EXPECT_EQ(text.Bytes(), TextOf(k));
    }
  }
  EXPECT_GT(returned.size(), 25u);
}

}  // namespace
}  // namespace kestrel
