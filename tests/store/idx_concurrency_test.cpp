// Several processes writing one mailbox at once: every write holds the pair's lock and
// appends at the file's true end, so nothing is lost, nothing points at another message's
// text, and a reader running meanwhile only ever sees whole messages.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <set>

#include "settings/file_io.h"
#include "store/idx_file.h"
#include "store/mailbox_cipher.h"
#include "store/mailbox_recovery.h"
#include "store/maintenance.h"
#include "store/pair_lock.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/temp_dir.h"

namespace kestrel {
namespace {

constexpr int kPerWriter = 300;

std::string TextOf(int writer, int k) {
  return "From: writer " + std::to_string(writer) + "\r\nSubject: " + std::to_string(k) +
         "\r\n\r\n" +
         std::string(static_cast<size_t>(37 * k % 5000), static_cast<char>('a' + writer));
}

// The summary of writer's message k, not yet stored: CheckTexts finds the text from it.
TMailHead HeadOf(int writer, int k) {
  TMailHead head;
  head.number = kNoMessage;
  head.address = "writer " + std::to_string(writer);
  head.subject = std::to_string(k);
  return head;
}

// Each writer mixes the ways of adding a message: the one-call append, the two-step append
// with the text written by the caller, and a batch of appends flushed once at the end.
[[noreturn]] void Writer(const std::string& base, int writer) {
  int status = 0;
  try {
    TMailBox box(base);
    for (int k = 0; k < kPerWriter; ++k) {
      TMailHead head = HeadOf(writer, k);
      if (k % 3 == 1) {
        TFileStream file(box.BeginAppend(), TFileStream::TMode::kAppend);
        file.Write(TextOf(writer, k));
        file.Flush();
        box.CompleteAppend(head);
      } else {
        TMemoryStream text{TextOf(writer, k)};
        box.AppendMessage(head, text, /*durable=*/k % 3 == 0);
      }
      if (k % 50 == 0)
        box.EditHeads({head.number}, [](TMailHead& h) {
          h.unread = 0;
          return true;
        });
    }
    box.Sync();
  } catch (const std::exception&) {
    status = 3;
  }
  ::_exit(status);
}

// Checks every present message against the text its summary names; returns how many there are.
size_t CheckTexts(TMailBox& box, std::set<std::pair<int, int>>* seen) {
  THeadList heads;
  box.LoadHeads(heads);
  for (const TMailHead& head : heads) {
    const int writer = head.address.back() - '0';
    const int k = std::stoi(head.subject);
    TMemoryStream text;
    EXPECT_TRUE(box.ReadMessage(head.number, text));
    EXPECT_EQ(text.Bytes(), TextOf(writer, k)) << "message " << head.number;
    if (seen) {
      EXPECT_TRUE(seen->insert({writer, k}).second) << "listed twice: " << writer << "/" << k;
    }
  }
  return heads.size();
}

// Starts two writer processes on the mailbox, numbered 1 and 2.
void StartWriters(pid_t (&writers)[2], void (*writer)(const std::string&, int),
                  const std::string& base) {
  for (int w = 0; w < 2; ++w) {
    writers[w] = ::fork();
    if (writers[w] == 0) writer(base, w + 1);
  }
}

// Waits for both writers; each must have ended without a fault.
void AwaitWriters(const pid_t (&writers)[2]) {
  for (pid_t writer : writers) {
    ASSERT_GE(writer, 0) << "no writer process could be started";
    int status = -1;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

TEST(IdxConcurrency, TwoWritingProcessesLoseNothingAndAReaderSeesWholeMessages) {
  test::TempDir dir;
  const std::string base = dir.File("in");
  { TMailBox create(base); }
  pid_t writers[2];
  StartWriters(writers, Writer, base);
  // Reads while the writers run, as a window listing the mailbox would.
  TMailBox reader(base);
  for (int round = 0; round < 20; ++round) CheckTexts(reader, nullptr);
  AwaitWriters(writers);
  std::set<std::pair<int, int>> seen;
  EXPECT_EQ(CheckTexts(reader, &seen), 2u * kPerWriter);
  std::set<int32_t> identities;
  for (const TIdxRecord& record : reader.ReadIndex())
    EXPECT_TRUE(identities.insert(record.Identity()).second)
        << "identity issued twice: " << record.Identity();
  EXPECT_EQ(reader.ReadHeader().Counter(), 2 * kPerWriter);
}

TEST(IdxConcurrency, TheLockIsExclusiveBetweenOpenFilesAndNestsWithinOneThread) {
  test::TempDir dir;
  const std::string base = dir.File("in");
  TMailBox box(base);
  TPairLock writing(box.IndexFileName());
  writing.Acquire(TPairLock::TUse::kAppend);
  // A second open of the index cannot take it without waiting...
  TPairLock maintenance(box.IndexFileName());
  EXPECT_FALSE(maintenance.TryAcquire());
  // ...but a write nested in this thread's hold goes ahead instead of waiting for itself.
  TMailHead head;
  head.number = kNoMessage;
  TMemoryStream text{std::string("x")};
  box.AppendMessage(head, text);
  writing.Release();
  EXPECT_TRUE(maintenance.TryAcquire());
  // While the mailbox is rewritten here, a nested text write is refused, never interleaved.
  EXPECT_THROW(box.AppendMessage(head, text), Exception);
  EXPECT_TRUE(box.DeleteMessage(head.number));
}

// A batch keeps the pair locked from its first append to its end, and appends nested in
// that hold through another object still go to the files' true ends.
TEST(IdxConcurrency, ABatchHoldsTheLockToItsEndAndNestedAppendsLandAtTheTrueEnd) {
  test::TempDir dir;
  const std::string base = dir.File("in");
  TMailBox box(base);
  TMailBox other(base);
  auto append = [](TMailBox& to, int writer, int k) {
    TMailHead head = HeadOf(writer, k);
    TMemoryStream text{TextOf(writer, k)};
    to.AppendMessage(head, text, /*durable=*/false);
  };
  TPairLock maintenance(box.IndexFileName());
  {
    TMailBox::TAppendBatch batch(box);
    EXPECT_TRUE(maintenance.TryAcquire());  // nothing is held before the first append
    maintenance.Release();
    for (int k = 1; k <= 6; ++k) {
      append(box, 1, k);
      EXPECT_FALSE(maintenance.TryAcquire());
      if (k % 2 == 0) append(other, 2, k);
    }
    // A two-step append begun meanwhile: the batch's next append is refused rather than
    // written into the middle of its text.
    TFileStream file(other.BeginAppend(), TFileStream::TMode::kAppend);
    file.Write(TextOf(2, 7).substr(0, 20));
    EXPECT_THROW(append(box, 1, 7), Exception);
    file.Write(TextOf(2, 7).substr(20));
    file.Flush();
    TMailHead head = HeadOf(2, 7);
    other.CompleteAppend(head);
    box.Sync();
  }
  EXPECT_TRUE(maintenance.TryAcquire());
  maintenance.Release();
  std::set<std::pair<int, int>> seen;
  EXPECT_EQ(CheckTexts(box, &seen), 10u);
  EXPECT_EQ(box.ReadHeader().Counter(), 10);
  EXPECT_EQ(CheckIndex(box), 0);
}

// A compress replaces the pair by renames while another program waits to append: the
// writer must take the lock again on the new files, not write into the replaced ones.
TEST(IdxConcurrency, AnAppendWaitingForACompressLandsInTheCompressedMailbox) {
  test::TempDir dir;
  const std::string base = dir.File("in");
  TMailBox box(base);
  for (int k = 0; k < 400; ++k) {
    TMailHead head = HeadOf(1, k);
    TMemoryStream text{TextOf(1, k)};
    box.AppendMessage(head, text);
    if (k % 2 == 0) box.DeleteMessage(head.number);
  }
  // The writer is started before the compress holds the lock (a child would share it) and
  // let go from inside the compress.
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(go[1]);
    char byte = 0;
    int status = ::read(go[0], &byte, 1) == 1 ? 0 : 4;
    try {
      TMailBox other(base);
      TMailHead head = HeadOf(2, 7);
      TMemoryStream text{TextOf(2, 7)};
      other.AppendMessage(head, text);
    } catch (const std::exception&) {
      status = 3;
    }
    ::_exit(status);
  }
  ::close(go[0]);
  test::CountingPump pump;
  pump.onPump = [&](int call) {
    if (call == 1) {
      EXPECT_EQ(::write(go[1], "g", 1), 1);
    }
  };
  Compress(box, pump);
  ::close(go[1]);
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::set<std::pair<int, int>> seen;
  EXPECT_EQ(CheckTexts(box, &seen), 201u);
  EXPECT_TRUE(seen.count({2, 7}));
}

// Unflushed appends are marked while they last; a marker that outlived its writer (the
// power went) makes the next open hide the records whose texts are not on disk.
TEST(IdxConcurrency, UnflushedAppendsAreMarkedAndTheirLostTextsHiddenAfterAPowerLoss) {
  test::TempDir dir;
  const std::string base = dir.File("in");
  TMailBox box(base);
  TMailHead head = HeadOf(1, 0);
  TMemoryStream first{TextOf(1, 0)};
  box.AppendMessage(head, first, /*durable=*/false);
  ASSERT_TRUE(FileExists(UnflushedMarkerOf(base)));
  TMailBox meanwhile(base);  // a live writer's marker is no leftover
  EXPECT_TRUE(FileExists(UnflushedMarkerOf(base)));
  box.Sync();
  EXPECT_FALSE(FileExists(UnflushedMarkerOf(base)));

  // What a power loss can leave: the marker, the records of the batch, not all texts.
  for (int k = 1; k <= 2; ++k) {
    TMemoryStream text{TextOf(1, k)};
    head.subject = std::to_string(k);
    box.AppendMessage(head, text);
  }
  dir.Write("in.unflushed", std::to_string(64 + 176));
  const std::string texts = dir.Read("in.BOX");
  dir.Write("in.BOX", texts.substr(0, texts.size() - 10));  // the last text cut short
  TMailBox reopened(base);
  std::set<std::pair<int, int>> seen;
  EXPECT_EQ(CheckTexts(reopened, &seen), 2u);
  EXPECT_EQ(CheckIndex(reopened), 0);
  EXPECT_FALSE(FileExists(UnflushedMarkerOf(base)));
}

// A writer that keeps the pair's files open between its appends (a receive's batch)
// takes the lock for each append alone, so that two such writers in two processes take
// turns, and a compress or a cipher step that puts new files under the names in between
// is followed: every message lands in the files the names show.
[[noreturn]] void KeptFilesWriter(const std::string& base, int writer) {
  int status = 0;
  try {
    TMailBox box(base);
    TAppendFiles kept(box);
    for (int k = 0; k < kPerWriter; ++k) {
      TMailHead head = HeadOf(writer, k);
      TMemoryStream text{TextOf(writer, k)};
      box.AppendMessage(head, text, /*durable=*/false, {}, &kept);
    }
    box.Sync();
  } catch (const std::exception&) {
    status = 3;
  }
  ::_exit(status);
}

TEST(IdxConcurrency, AppendsThroughKeptFilesTakeTurnsAndFollowFilesReplacedInBetween) {
  test::TempDir dir;
  const std::string base = dir.File("in");
  TMailBox box(base);
  pid_t writers[2];
  StartWriters(writers, KeptFilesWriter, base);
  AwaitWriters(writers);
  std::set<std::pair<int, int>> seen;
  EXPECT_EQ(CheckTexts(box, &seen), 2u * kPerWriter);

  TAppendFiles kept(box);
  int k = 0;
  auto append = [&] {
    TMailHead head = HeadOf(3, k);
    TMemoryStream text{TextOf(3, k++)};
    box.AppendMessage(head, text, /*durable=*/false, {}, &kept);
    return head.number;
  };
  box.DeleteMessage(append());
  append();
  test::CountingPump pump;
  Compress(box, pump);  // a new pair under both names
  append();
  EncryptMailbox(box, "pw", {}, TPwHashLimits{1, 1 << 20});
  TMailHead head;
  TMemoryStream text{std::string("x")};
  EXPECT_THROW(box.AppendMessage(head, text, false, {}, &kept), EOperateOnEncrypted);
  DecryptMailbox(box, "pw");  // a new box file under its name
  append();
  // Between the batches of one writer the marker of unflushed appends stays.
  box.Sync(/*keepMarker=*/true);
  EXPECT_TRUE(FileExists(UnflushedMarkerOf(base)));
  box.Sync();
  seen.clear();
  EXPECT_EQ(CheckTexts(box, &seen), 2u * kPerWriter + 3);
  EXPECT_TRUE(seen.count({3, 1}) && seen.count({3, 2}) && seen.count({3, 3}));
  EXPECT_EQ(CheckIndex(box), 0);
  EXPECT_FALSE(FileExists(UnflushedMarkerOf(base)));
}

}  // namespace
}  // namespace kestrel
