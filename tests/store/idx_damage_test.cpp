// Damaged, missing, read-only and failing files: every operation raises the store's
// errors, never crashes, and leaves the files as they were.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>

#include "store/file_handle.h"
#include "store/idx_file.h"
#include "store/line_io.h"
#include "store/maintenance.h"
#include "settings/pump.h"
#include "tests/support/temp_dir.h"

namespace kestrel {
namespace {

using test::TempDir;

// A mailbox of three messages "one", "two", "three".
class DamageTest : public ::testing::Test {
 protected:
  // Starts from absent files, so the three messages get identities 1, 2 and 3 in slots 0, 1 and 2.
  // A test that has removed the files can call it again for the same state.
  void SetUp() override {
    TMailBox box(base);
    for (const char* text : {"one", "two", "three"}) {
      TMailHead head;
      head.subject = text;
      TMemoryStream s{std::string(text)};
      box.AppendMessage(head, s);
    }
  }
  // The hook outlives the test that installs it and may refer to that test's locals, so it is
  // cleared here as well, in case a test ends early.
  void TearDown() override { SetWriteFaultForTesting({}); }

  std::string IndexBytes() const { return dir.Read("in.IND"); }
  std::string BoxBytes() const { return dir.Read("in.BOX"); }
  // Overwrites the record field at `at` of record `slot`.
  void PatchRecord(int slot, size_t at, int32_t value) {
    // The whole index is read, four bytes are changed in memory and the file is written back. Slot
    // 1, for example, starts at 64 + 176 = 240, and `at` counts from there.
    std::string index = IndexBytes();
    StoreInt32(reinterpret_cast<uint8_t*>(&index[RecordPosition(slot) + at]), value);
    dir.Write("in.IND", index);
  }

  // Must stay above base: members are initialized in declaration order, and base calls dir.File.
  TempDir dir;
  std::string base = dir.File("in");
};

// How an operation failed.
enum class TFails { kNot, kOpen, kRead, kWrite, kEncrypted };

// Turns the exception an operation raises into a value that can be compared. Exception types
// without a handler here pass through and fail the test.
TFails Outcome(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const EOperateOnEncrypted&) {
    return TFails::kEncrypted;
  } catch (const EFileException& e) {
    switch (e.FileErrorKind()) {
      case EFileException::kOpen: return TFails::kOpen;
      case EFileException::kRead: return TFails::kRead;
      case EFileException::kWrite: return TFails::kWrite;
      default: break;
    }
    // An unexpected kind is recorded as a failure with its message and then reported as kNot, so a
    // caller expecting an error fails too.
    ADD_FAILURE() << e.Message();
  }
  return TFails::kNot;
}

TEST_F(DamageTest, TruncatedIndexIgnoresThePartialRecordAndAppendsAfterTheWholeOnes) {
  // The index is 64 + 3 * 176 = 592 bytes. Cutting 100 leaves 492, which is the header, two whole
  // records and 76 bytes of the third.
  std::string index = IndexBytes();
  dir.Write("in.IND", index.substr(0, index.size() - 100));  // the third record cut short
  TMailBox box(base);
  THeadList heads;
  box.LoadHeads(heads);
  ASSERT_EQ(heads.size(), 2u);
  EXPECT_EQ(box.Neighbour(2, true), kNoMessage);
  TMailHead head;
  TMemoryStream s{std::string("four")};
  box.AppendMessage(head, s);
  // The counter says 3 was issued: the new message gets 4 and sits in slot 2.
  EXPECT_EQ(head.number, 4);
  // The new record starts at 64 + 2 * 176 = 416 and overwrites the 76 leftover bytes. Had it been
  // put after them, the file would be 668 bytes long and every later slot out of step.
  EXPECT_EQ(IndexBytes().size(), 64u + 3 * 176u);
  heads.clear();
  box.LoadHeads(heads);
  ASSERT_EQ(heads.size(), 3u);
  // The leftover bytes still held the subject "three", so an empty subject shows that the slot was
  // rewritten in full.
  EXPECT_EQ(heads[2].subject, "");
  TMemoryStream out;
  ASSERT_TRUE(box.ReadMessage(4, out));
  EXPECT_EQ(out.Bytes(), "four");
}

// A power loss may leave the index grown by an append whose record never reached the
// disk: it reads zeros there, which name no message.
TEST_F(DamageTest, ZerosAfterTheLastRecordAreNoMessage) {
  dir.Write("in.IND", IndexBytes() + std::string(2 * kIdxRecordSize, '\0'));
  TMailBox box(base);
  THeadList heads;
  box.LoadHeads(heads);
  ASSERT_EQ(heads.size(), 3u);
  EXPECT_EQ(CheckIndex(box), 0);
  EXPECT_EQ(box.Neighbour(3, true), kNoMessage);
  // The zeroed slots carry identity 0, so a plain comparison of identities would find one of them
  // here.
  EXPECT_FALSE(box.GetRecord(0));
  TMailHead head;
  TMemoryStream s{std::string("four")};
  box.AppendMessage(head, s);
  EXPECT_EQ(head.number, 4);
  heads.clear();
  box.LoadHeads(heads);
  ASSERT_EQ(heads.size(), 4u);
  TMemoryStream out;
  ASSERT_TRUE(box.ReadMessage(4, out));
  EXPECT_EQ(out.Bytes(), "four");
  // After compressing, the file holds the header and the four real records, 64 + 4 * 176 = 768
  // bytes, with no zeroed slot left.
  Compress(box, TNullPump::Instance());
  EXPECT_EQ(IndexBytes().size(), kIdxHeaderSize + 4 * kIdxRecordSize);
}

TEST_F(DamageTest, LostCounterNeverIssuesAnIdentityTwice) {
  std::string index = IndexBytes();
  // The counter now says 1 while the records go up to 3. Counting on from the header alone would
  // issue 2 again, so the highest identity in the records must count as well. The truncated index
  // above is the opposite case, where the counter is ahead of the records.
  StoreInt32(reinterpret_cast<uint8_t*>(&index[kHeaderCounterAt]), 1);  // as if never written
  dir.Write("in.IND", index);
  TMailBox box(base);
  TMailHead head;
  TMemoryStream s{std::string("four")};
  box.AppendMessage(head, s);
  EXPECT_EQ(head.number, 4);
}

TEST_F(DamageTest, ShortHeaderIsAReadError) {
  // Three bytes are less than the 64-byte header, and the error has to come from the constructor,
  // before any operation is tried.
  dir.Write("in.IND", "QRT");
  EXPECT_EQ(Outcome([&] { TMailBox box(base); }), TFails::kRead);
}

TEST_F(DamageTest, RecordsOutsideTheBoxFileAreReadErrors) {
  struct Row {
    const char* name;
    size_t field;
    int32_t value;
  };
  // The box file is only 3 * 16 + 3 + 3 + 5 = 59 bytes long, so each value points outside it,
  // either beyond the end or below zero.
  const Row rows[] = {
      {"offset past the end", kRecordOffsetAt, 100000},
      {"negative offset", kRecordOffsetAt, -5},
      {"length past the end", kRecordLengthAt, 1 << 30},
      {"negative length", kRecordLengthAt, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The previous row leaves a patched index and a filled target behind. Removing all four files
    // lets SetUp issue identities from 1 again and makes the first arrival in the target number 1.
    for (const char* name : {"in.IND", "in.BOX", "other.IND", "other.BOX"}) {
      std::filesystem::remove(dir.File(name));
    }
    SetUp();
    PatchRecord(1, row.field, row.value);
    std::string index = IndexBytes(), text = BoxBytes();
    TMailBox box(base);
    TMailBox other(dir.File("other"));
    TMemoryStream out;
    EXPECT_EQ(Outcome([&] { box.ReadMessage(2, out); }), TFails::kRead);
    // The range is checked when the message is opened, not at the first read from the stream.
    EXPECT_EQ(Outcome([&] { box.OpenMessage(2); }), TFails::kRead);
    EXPECT_EQ(Outcome([&] { box.MoveMessages({1, 2, 3}, other); }), TFails::kRead);
    // Message 1 was moved before the damaged one stopped the batch; 2 and 3 stay.
    std::vector<int32_t> left, arrived;
    box.LoadIdentities(left);
    other.LoadIdentities(arrived);
    EXPECT_EQ(left, (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(arrived, std::vector<int32_t>{1});
    // Message 1 has left the box, yet the box file is unchanged: a move marks the record in the
    // index and leaves the text where it was.
    EXPECT_EQ(BoxBytes(), text);
  }
}

TEST_F(DamageTest, MissingBoxFileIsAnOpenErrorAndTheIndexStays) {
  std::filesystem::remove(dir.File("in.BOX"));
  std::string index = IndexBytes();
  TMailBox box(base);
  TMailBox other(dir.File("other"));
  TMemoryStream out, in{std::string("x")};
  TIdxRecord record;
  EXPECT_EQ(Outcome([&] { box.ReadMessage(1, out); }), TFails::kOpen);
  EXPECT_EQ(Outcome([&] { box.Append(record, in, 0, 1); }), TFails::kOpen);
  EXPECT_EQ(Outcome([&] { box.BeginAppend(); }), TFails::kOpen);
  EXPECT_EQ(Outcome([&] { box.MoveMessage(1, other); }), TFails::kOpen);
  EXPECT_EQ(IndexBytes(), index);
  // None of the attempts may create an empty box file, because the offsets in the index would then
  // point into a file without their texts.
  EXPECT_FALSE(std::filesystem::exists(dir.File("in.BOX")));
  // The summaries still list.
  THeadList heads;
  box.LoadHeads(heads);
  EXPECT_EQ(heads.size(), 3u);
}

TEST_F(DamageTest, SomethingOtherThanAFileIsAnOpenError) {
  std::filesystem::remove(dir.File("in.BOX"));
  ASSERT_EQ(::mkfifo(dir.File("in.BOX").c_str(), 0600), 0);  // would block a plain open
  TMailBox box(base);
  TMemoryStream out;
  EXPECT_EQ(Outcome([&] { box.ReadMessage(1, out); }), TFails::kOpen);
  std::filesystem::remove(dir.File("in.BOX"));
  // On Linux a directory can be opened for reading without an error, so a successful open does not
  // prove that the name is a regular file.
  std::filesystem::create_directory(dir.File("in.BOX"));
  EXPECT_EQ(Outcome([&] { box.ReadMessage(1, out); }), TFails::kOpen);
}

TEST_F(DamageTest, FailingWritesChangeNothing) {
  struct Row {
    const char* name;
    const char* file;  // the file whose writes fail
    size_t allowed;    // bytes a failing write still puts down
    std::function<void(TMailBox&, TMailBox&)> operation;
    bool sparesSeparators = false;  // separators are written, texts fail
  };
  auto append = [](TMailBox& box, TMailBox&) {
    TMailHead head;
    TMemoryStream s{std::string(5000, 'z')};
    box.AppendMessage(head, s);
  };
  auto move = [](TMailBox& box, TMailBox& other) { box.MoveMessages({1, 2, 3}, other); };
  auto moveInto = [](TMailBox& box, TMailBox& other) { other.MoveMessages({1}, box); };
  auto replace = [](TMailBox& box, TMailBox&) {
    TIdxRecord record = *box.GetRecord(2);
    TMemoryStream s{std::string("a new text")};
    box.ReplaceText(record, s);
  };
  auto edit = [](TMailBox& box, TMailBox&) {
    box.EditHeads({1}, [](TMailHead& h) {
      h.unread = 1;
      return true;
    });
  };
  // The limit applies to each write. With 100, a 16-byte separator passes whole and the 5000-byte
  // text is cut; with 3, the separator itself is cut.
  const Row rows[] = {
      {"append: box text", "in.BOX", 100, append},
      {"append: box separator", "in.BOX", 3, append},
      {"append: index header", "in.IND", 10, append},
      {"append: index record", "in.IND", 0, append},
      {"move: target separator", "other.BOX", 7, move},
      {"move: target text", "other.BOX", 1, move, true},
      {"move: target index", "other.IND", 0, move},
      {"move in: this index", "in.IND", 0, moveInto},
      {"edit: record", "in.IND", 20, edit},
      {"replace: box text", "in.BOX", 3, replace, true},
      {"replace: record", "in.IND", 0, replace},
      {"delete", "in.IND", 0, [](TMailBox& box, TMailBox&) { box.DeleteMessage(2); }},
      {"delete all", "in.IND", 0, [](TMailBox& box, TMailBox&) { box.DeleteAll(); }},
      {"flag", "in.IND", 0, [](TMailBox& box, TMailBox&) { box.SetEncrypted(true); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TMailBox box(base);
    TMailBox other(dir.File("other"));
    {
      // Gives the target a message of its own, so that undoing a failed move must cut back to
      // earlier contents and not just empty the files. It is also the message that moveInto takes.
      TMailHead head;
      TMemoryStream s{std::string("theirs")};
      other.AppendMessage(head, s);
    }
    std::string before[4] = {IndexBytes(), BoxBytes(), dir.Read("other.IND"),
                             dir.Read("other.BOX")};
    const std::string failing = dir.File(row.file);
    // The hook returns how many bytes of a write go through; returning count lets it pass
    // untouched. It holds references to row and failing, so it must be cleared before this
    // iteration ends.
    SetWriteFaultForTesting([&](const std::string& name, int64_t, size_t count) {
      // Separators are recognised by their size alone. In the row "move: target text" the 16-byte
      // write passes and the three-byte text "one" is cut to one byte.
      bool spared = row.sparesSeparators && count == kSeparatorSize;
      return name == failing && !spared ? std::min(count, row.allowed) : count;
    });
    EXPECT_EQ(Outcome([&] { row.operation(box, other); }), TFails::kWrite);
    SetWriteFaultForTesting({});
    EXPECT_EQ(IndexBytes(), before[0]);
    // The bytes a failing write did put down must be gone again, and since the files end as they
    // began, the next row can start from them without a rebuild.
    EXPECT_EQ(BoxBytes(), before[1]);
    EXPECT_EQ(dir.Read("other.IND"), before[2]);
    EXPECT_EQ(dir.Read("other.BOX"), before[3]);
    std::filesystem::remove(dir.File("other.IND"));
    std::filesystem::remove(dir.File("other.BOX"));
  }
}

TEST_F(DamageTest, RandomBytesOnlyEverRaiseTheStoreErrors) {
  // A fixed seed repeats the same files on each run, so the round number in a failure is enough to
  // reproduce it.
  std::mt19937 rng(42);
  auto randomBytes = [&](size_t n) {
    std::string s(n, '\0');
    // About three quarters of the bytes lie in 0 to 7, which gives flags and small fields
    // plausible values; the rest can be anything.
    for (char& c : s) c = static_cast<char>(rng() % 4 == 0 ? rng() % 256 : rng() % 8);
    return s;
  };
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    // The five fixed bytes and at least 59 random ones make a complete 64-byte header, so the
    // constructor below must succeed; it is not wrapped in quiet. Up to 1999 further bytes give at
    // most 11 whole records and usually a partial one.
    dir.Write("in.IND", std::string("QRT\0\x05", 5) + randomBytes(59 + rng() % 2000));
    dir.Write("in.BOX", randomBytes(rng() % 3000));
    for (const char* name : {"other.IND", "other.BOX"}) std::filesystem::remove(dir.File(name));
    TMailBox box(base);
    TMailBox other(dir.File("other"));
    std::vector<int32_t> ids;
    for (int i = 0; i < 8; ++i) ids.push_back(static_cast<int32_t>(rng() % 8));
    auto quiet = [](const std::function<void()>& operation) {
      try {
        operation();
      } catch (const Exception&) {
        // Any store error is fine; anything else, or a crash, is not.
      }
    };
    THeadList heads;
    quiet([&] { box.LoadHeads(heads); });
    // Runs outside quiet, so sorting may not raise even store errors. The dates come from random
    // bytes and can be NaN, which compares false with every number.
    for (int key = 0; key <= 6; ++key) SortHeads(heads, key, key % 2 == 0);
    quiet([&] {
      TMemoryStream out;
      box.ReadMessage(ids[0], out);
    });
    quiet([&] {
      auto stream = box.OpenMessage(ids[1]);
      // The loop ends only if ReadLine moves forward on each call, even over text that has no line
      // end.
      if (stream) {
        while (stream->Position() < stream->Size()) ReadLine(*stream);
      }
    });
    quiet([&] { box.Neighbour(ids[2], rng() % 2 == 0); });
    quiet([&] { box.EditHeads(ids, [](TMailHead& h) { return ++h.label % 2 == 0; }); });
    quiet([&] { box.MoveMessages(ids, other); });
    quiet([&] {
      TIdxRecord record;
      record.SetIdentity(ids[3]);
      TMemoryStream text{std::string("replacement")};
      box.ReplaceText(record, text);
    });
    quiet([&] { box.DeleteAll(); });
  }
}

// Root may write any file, whatever its mode; the read-only checks run as nobody.
void AsUnprivileged(const std::string& dir, const std::function<bool()>& check) {
  // Ownership is handed over first, while the process still has the right to do so, and the group
  // is dropped before the user, because setgid would fail afterwards. Exit code 2 keeps a failed
  // preparation apart from a failed check, which gives 1.
  if (::geteuid() == 0) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
      if (::chown(entry.path().c_str(), 65534, 65534) != 0) std::exit(2);
    }
    if (::chown(dir.c_str(), 65534, 65534) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
      std::exit(2);
    }
  }
  std::exit(check() ? 0 : 1);
}

TEST_F(DamageTest, ReadOnlyFilesReadButRefuseChanges) {
  ::chmod(dir.File("in.IND").c_str(), 0400);
  ::chmod(dir.File("in.BOX").c_str(), 0400);
  std::string index = IndexBytes(), text = BoxBytes();
  std::string path = dir.path();
  // The statement runs in a child process, so giving up root there does not affect this process or
  // the tests that follow.
  EXPECT_EXIT(
      AsUnprivileged(path,
                     [&] {
                       TMailBox box(base);
                       TMailBox other(path + "/other");
                       TMemoryStream out, in{std::string("x")};
                       TIdxRecord record;
                       TMailHead head;
                       bool ok =
                           box.ReadMessage(2, out) && out.Bytes() == "two" && box.ReadHead(3, head);
                       // The refusal is expected when the file is opened for writing, so the kind
                       // is kOpen and not kWrite.
                       ok = ok && Outcome([&] { box.Append(record, in, 0, 1); }) == TFails::kOpen;
                       ok = ok && Outcome([&] { box.DeleteMessage(1); }) == TFails::kOpen;
                       ok = ok && Outcome([&] { box.MoveMessage(1, other); }) == TFails::kOpen;
                       std::vector<int32_t> arrived;
                       other.LoadIdentities(arrived);
                       // The target is writable, so copying first and failing on the source
                       // afterwards would leave the message in both boxes. An empty target rules
                       // that out.
                       return ok && arrived.empty();
                     }),
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(IndexBytes(), index);
  EXPECT_EQ(BoxBytes(), text);
}

}  // namespace
}  // namespace kestrel
