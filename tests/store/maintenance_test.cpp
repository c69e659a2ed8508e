// Mailbox maintenance: statistics, the index check, compressing (what it keeps, what it
// drops, how it fails) and the recovery of an interrupted compress.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/exception.h"
#include "settings/file_io.h"
#include "store/file_handle.h"
#include "store/idx_file.h"
#include "store/mailbox_cipher.h"
#include "store/mailbox_recovery.h"
#include "store/maintenance.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/raised_message.h"
#include "tests/support/temp_dir.h"

namespace kestrel {
namespace {

// A message text of exactly `size` bytes, different for every n.
std::string Text(int n, size_t size) {
  std::string text = "Subject: " + std::to_string(n) + "\r\n\r\n";
  while (text.size() < size)
    text += static_cast<char>('a' + (text.size() * 7 + static_cast<size_t>(n)) % 26);
  text.resize(size);
  return text;
}

class MaintenanceTest : public ::testing::Test {
 protected:
  MaintenanceTest() : base(dir.File("box")) {}

  int32_t Add(const std::string& text, const std::string& subject = "s") {
    TMailBox box(base);
    TMailHead head;
    head.subject = subject;
    head.address = "from@example.org";
    head.unread = 1;
    head.label = 3;
    TMemoryStream stream(text);
    box.AppendMessage(head, stream);
    return head.number;
  }
  std::string Read(int32_t id) {
    TMailBox box(base);
    TMemoryStream out;
    EXPECT_TRUE(box.ReadMessage(id, out)) << id;
    return out.Bytes();
  }
  std::vector<TIdxRecord> Records() {
    std::vector<TIdxRecord> list;
    TMailBox(base).ReadAllRecords(list);
    return list;
  }
  // Writes raw bytes into the index file, as damage would.
  void PatchIndex(int64_t at, const std::string& bytes) {
    TFileHandle index(base + ".IND", TFileHandle::TAccess::kReadWrite);
    index.WriteAt(at, bytes);
  }
  void Compress() {
    TMailBox box(base);
    kestrel::Compress(box, pump);
  }
  std::vector<std::string> Leftovers() {
    std::vector<std::string> found;
    for (const char* suffix : {".compress.IND", ".compress.BOX", ".compressed.IND"})
      if (FileExists(base + suffix)) found.push_back(suffix);
    return found;
  }

  test::TempDir dir;
  std::string base;
  test::CountingPump pump;
};

TEST_F(MaintenanceTest, StatisticsCountPresentMessagesAndWaste) {
  Add(Text(1, 100));
  const int32_t two = Add(Text(2, 200));
  Add(Text(3, 300));
  TMailBox box(base);
  TBoxStatistics s = Statistics(box);
  EXPECT_EQ(s.count, 3);
  EXPECT_EQ(s.boxSize, 600 + 3 * 16);
  EXPECT_EQ(s.waste, 0);
  box.DeleteMessage(two);
  s = Statistics(box);
  EXPECT_EQ(s.count, 2);
  EXPECT_EQ(s.waste, 216);
}

TEST_F(MaintenanceTest, CompressKeepsIdentitiesSummariesAndTextsAndDropsWaste) {
  std::vector<int32_t> ids;
  for (int i = 1; i <= 6; ++i)
    ids.push_back(
        Add(Text(i, 500 + static_cast<size_t>(i) * 1000), "subject " + std::to_string(i)));
  {
    TMailBox box(base);
    box.DeleteMessage(ids[1]);
    box.DeleteMessage(ids[4]);
    // A longer replacement moves the text to the end and leaves the old bytes as waste.
    TIdxRecord record = *box.GetRecord(ids[2]);
    TMemoryStream longer(Text(30, 9000));
    box.ReplaceText(record, longer);
  }
  const std::vector<TIdxRecord> before = Records();
  const std::string header = dir.Read("box.IND").substr(0, 64);
  Compress();
  const std::vector<TIdxRecord> after = Records();
  ASSERT_EQ(after.size(), 4u);
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].Identity(), before[i].Identity());
    EXPECT_EQ(std::string(after[i].bytes.begin() + 13, after[i].bytes.end()),
              std::string(before[i].bytes.begin() + 13, before[i].bytes.end()));
  }
  EXPECT_EQ(Read(ids[0]), Text(1, 1500));
  EXPECT_EQ(Read(ids[2]), Text(30, 9000));
  EXPECT_EQ(Read(ids[5]), Text(6, 6500));
  EXPECT_EQ(dir.Read("box.IND").substr(0, 64), header) << "counter, creation time, title kept";
  TMailBox box(base);
  EXPECT_EQ(Statistics(box).waste, 0);
  EXPECT_EQ(CheckIndex(box), 0);
  EXPECT_EQ(Add("next"), 7) << "identities are never reused";
  EXPECT_GE(pump.calls, 4);
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(MaintenanceTest, CompressWithoutWasteGivesTheSameFiles) {
  Add(Text(1, 1000));
  Add(Text(2, 0));
  Add(Text(3, 70000));
  const std::string index = dir.Read("box.IND"), box = dir.Read("box.BOX");
  Compress();
  EXPECT_EQ(dir.Read("box.IND"), index);
  EXPECT_EQ(dir.Read("box.BOX"), box);
}

TEST_F(MaintenanceTest, CompressOfAnAllDeletedBoxLeavesTheHeaderOnly) {
  Add(Text(1, 10));
  Add(Text(2, 10));
  TMailBox(base).DeleteAll();
  Compress();
  EXPECT_EQ(dir.Read("box.IND").size(), 64u);
  EXPECT_EQ(dir.Read("box.BOX").size(), 0u);
  EXPECT_EQ(Add("x"), 3);
}

TEST_F(MaintenanceTest, CheckIndexCountsRecordsThatMissTheirSeparator) {
  Add(Text(1, 100));
  Add(Text(2, 100));
  Add(Text(3, 100));
  TMailBox box(base);
  EXPECT_EQ(CheckIndex(box), 0);
  // The separator before the second text overwritten.
  {
    TFileHandle texts(base + ".BOX", TFileHandle::TAccess::kReadWrite);
    texts.WriteAt(116, std::string(16, 'x'));
  }
  EXPECT_EQ(CheckIndex(box), 1);
  // The third record pointing beyond the end of the box file.
  PatchIndex(64 + 2 * 176 + 5, std::string("\x00\x00\x10\x00", 4));
  EXPECT_EQ(CheckIndex(box), 2);
  // A deleted record is not checked.
  box.DeleteMessage(3);
  EXPECT_EQ(CheckIndex(box), 1);
}

TEST_F(MaintenanceTest, CheckIndexCountsARecordListedUnderAnIdentityAgain) {
  Add(Text(1, 100));
  Add(Text(2, 100));
  Add(Text(3, 100));
  TMailBox box(base);
  PatchIndex(64 + 2 * 176, std::string("\x01\x00\x00\x00", 4));  // the third now claims identity 1
  EXPECT_EQ(CheckIndex(box), 1);
  box.DeleteMessage(1);  // deletes the first record of identity 1 only
  EXPECT_EQ(CheckIndex(box), 1);
  // Such a mailbox still compresses, keeping what it holds.
  Compress();
  EXPECT_EQ(Records().size(), 2u);
}

// A record whose text lies partly or wholly outside the box file keeps what can be read.
TEST_F(MaintenanceTest, CompressKeepsDamagedRecordsWithTheBytesThatExist) {
  Add(Text(1, 100));
  Add(Text(2, 100));
  PatchIndex(64 + 176 + 9, std::string("\xe8\x03\x00\x00", 4));  // length 1000, past the end
  Compress();
  const std::vector<TIdxRecord> records = Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].Length(), 100);
  EXPECT_EQ(Read(2), Text(2, 100));
  TMailBox box(base);
  EXPECT_EQ(CheckIndex(box), 0);
}

// Texts that lie together are copied with the bytes between them; where those are not a
// separator the compressed box still gets one.
TEST_F(MaintenanceTest, CompressGivesEveryTextItsSeparatorWhereTheOriginalLostOne) {
  for (int i = 1; i <= 4; ++i) Add(Text(i, 100));
  {
    TFileHandle texts(base + ".BOX", TFileHandle::TAccess::kReadWrite);
    texts.WriteAt(0, std::string(16, 'x'));    // before the first text
    texts.WriteAt(232, std::string(16, 'y'));  // before the third
  }
  TMailBox(base).DeleteMessage(4);
  Compress();
  TMailBox box(base);
  EXPECT_EQ(CheckIndex(box), 0);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(Read(i), Text(i, 100));
  EXPECT_EQ(dir.Read("box.BOX").size(), 3 * 116u);
}

TEST_F(MaintenanceTest, AFailedWriteLeavesTheOriginalPair) {
  for (int i = 1; i <= 5; ++i) Add(Text(i, 20000));
  TMailBox(base).DeleteMessage(2);
  const std::string index = dir.Read("box.IND"), box = dir.Read("box.BOX");
  SetWriteFaultForTesting([](const std::string& name, int64_t offset, size_t count) -> size_t {
    return name.ends_with(".compress.BOX") && offset > 30000 ? count / 2 : count;
  });
  const std::string error = test::RaisedMessage([&] { Compress(); });
  SetWriteFaultForTesting({});
  EXPECT_NE(error, "(no error)");
  EXPECT_EQ(dir.Read("box.IND"), index);
  EXPECT_EQ(dir.Read("box.BOX"), box);
  EXPECT_TRUE(Leftovers().empty());
}

// The pump lets windows run during a compress; what they change must not be lost.
TEST_F(MaintenanceTest, AChangeDuringCompressAbortsIt) {
  for (int i = 1; i <= 4; ++i) Add(Text(i, 300));
  TMailBox(base).DeleteMessage(1);
  struct Case {
    const char* name;
    std::function<void()> change;
    std::string expected;
  };
  const std::vector<Case> cases = {
      // A text cannot be appended meanwhile (it is refused, never lost), but a summary can
      // change.
      {"a message appended and a summary changed",
       [&] {
         EXPECT_EQ(test::RaisedMessage([&] { Add("arrived meanwhile"); }),
                   LoadFormat(text::kErrorMailboxInUse, {base + ".IND"}));
         TMailBox(base).EditHeads({2}, [](TMailHead& head) {
           head.label = 3;
           return true;
         });
       },
       LoadFormat(text::kErrorMailboxChangedWhileCompressing, {base + ".IND"})},
      // Behind the change check's back (the time stamp put back), as a bad disk would:
      // the byte-for-byte verification finds it.
      {"a copied text overwritten unseen",
       [&] {
         struct stat st {};
         ::stat((base + ".BOX").c_str(), &st);
         {
           TFileHandle texts(base + ".BOX", TFileHandle::TAccess::kReadWrite);
           texts.WriteAt(316 + 16 + 20, "X");
         }
         const timespec times[2] = {st.st_atim, st.st_mtim};
         ::utimensat(AT_FDCWD, (base + ".BOX").c_str(), times, 0);
       },
       LoadFormat(text::kErrorCompressMismatch, {base + ".IND"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool done = false;
    pump.onPump = [&](int) {
      if (!done) c.change();
      done = true;
    };
    const std::string before = dir.Read("box.BOX");
    EXPECT_EQ(test::RaisedMessage([&] { Compress(); }), c.expected);
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_GE(dir.Read("box.BOX").size(), before.size()) << "the original pair stays";
  }
  pump.onPump = {};
  TMailHead head;
  ASSERT_TRUE(TMailBox(base).ReadHead(2, head));
  EXPECT_EQ(head.label, 3);
}

// The check compares the compressed pair with the original before it replaces it: a copy
// that a bad disk changed after it was written is not committed. A large text is copied at
// once, so the pump after it can change the copy's bytes.
TEST_F(MaintenanceTest, ACompressedCopyThatDiffersIsNotCommitted) {
  Add(Text(1, 300000));
  Add(Text(2, 300));
  Add(Text(3, 300));
  TMailBox(base).DeleteMessage(2);
  const std::string index = dir.Read("box.IND"), box = dir.Read("box.BOX");
  for (const auto& [name, at] :
       {std::pair{"a byte of the text", 16 + 1000}, std::pair{"a byte of the separator", 3}}) {
    SCOPED_TRACE(name);
    bool done = false;
    pump.onPump = [&, at = at](int) {
      if (done) return;
      done = true;
      TFileHandle copy(base + ".compress.BOX", TFileHandle::TAccess::kReadWrite);
      copy.WriteAt(at, "#");
    };
    EXPECT_EQ(test::RaisedMessage([&] { Compress(); }),
              LoadFormat(text::kErrorCompressMismatch, {base + ".IND"}));
    EXPECT_EQ(dir.Read("box.IND"), index);
    EXPECT_EQ(dir.Read("box.BOX"), box);
    EXPECT_TRUE(Leftovers().empty());
  }
  pump.onPump = {};
}

// A window that opens the mailbox through the pump runs the recovery on it; it must leave
// the compress at work alone.
TEST_F(MaintenanceTest, OpeningTheMailboxDuringCompressDoesNotDisturbIt) {
  for (int i = 1; i <= 4; ++i) Add(Text(i, 300));
  TMailBox(base).DeleteMessage(2);
  pump.onPump = [&](int) {
    RecoverMailboxFiles(base);
    EXPECT_EQ(Read(1), Text(1, 300));
  };
  Compress();
  pump.onPump = {};
  EXPECT_EQ(Records().size(), 3u);
  EXPECT_EQ(Read(4), Text(4, 300));
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(MaintenanceTest, EncryptedMailboxesAreRefusedAndSkipped) {
  Add(Text(1, 100));
  const std::string other = dir.File("other");
  {
    TMailBox plain(other);
    TMailHead head;
    TMemoryStream a(Text(1, 100)), b(Text(2, 100));
    plain.AppendMessage(head, a);
    plain.AppendMessage(head, b);
    plain.DeleteMessage(1);
  }
  {
    TMailBox box(base);
    box.DeleteMessage(1);
    EncryptMailbox(box, "pw", {}, TPwHashLimits{1, 1 << 20});
    EXPECT_THROW(kestrel::Compress(box, pump), EOperateOnEncrypted);
    EXPECT_THROW(CheckIndex(box), EOperateOnEncrypted);
    const TBoxStatistics s = Statistics(box);
    EXPECT_EQ(s.count, 0);
    EXPECT_EQ(s.boxSize, static_cast<int64_t>(dir.Read("box.BO~").size()));
  }
  const std::string book = dir.File("book");
  {
    TAddressBox addresses(book);
    TIdxRecord entry;
    TMemoryStream a("nick one"), b("nick two");
    addresses.Append(entry, a, 0, a.Size());
    addresses.Append(entry, b, 0, b.Size());
    addresses.DeleteMessage(1);
  }
  const std::string index = dir.Read("box.IND"), sealed = dir.Read("box.BO~");
  // The mailboxes are compressed under the busy cursor, the address books after it.
  std::vector<std::string> order;
  bool busyNow = false;
  pump.onPump = [&](int) { order.push_back(busyNow ? "mailbox message" : "book entry"); };
  CompressAll({base, other}, {book}, pump, [&](bool busy) {
    busyNow = busy;
    order.push_back(busy ? "busy" : "normal");
  });
  pump.onPump = {};
  EXPECT_EQ(order, (std::vector<std::string>{"busy", "mailbox message", "normal", "book entry"}));
  TAddressBox addresses(book);
  EXPECT_EQ(Statistics(addresses).waste, 0);
  EXPECT_EQ(dir.Read("box.IND"), index);
  EXPECT_EQ(dir.Read("box.BO~"), sealed);
  TMailBox plain(other);
  EXPECT_EQ(Statistics(plain).waste, 0);
  EXPECT_EQ(Statistics(plain).count, 1);
}

// The states a kill can leave between the steps of the replacement, rebuilt from a
// finished compress, and what the next open makes of each.
TEST_F(MaintenanceTest, RecoveryFinishesACommittedCompressAndUndoesAnUnfinishedOne) {
  for (int i = 1; i <= 4; ++i) Add(Text(i, 5000));
  TMailBox(base).DeleteMessage(2);
  const std::string oldIndex = dir.Read("box.IND"), oldBox = dir.Read("box.BOX");
  Compress();
  const std::string newIndex = dir.Read("box.IND"), newBox = dir.Read("box.BOX");
  struct State {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // name, bytes
    std::string index, box;                                  // expected after recovery
  };
  const std::vector<State> states = {
      {"building",
       {{"box.compress.IND", newIndex.substr(0, 100)}, {"box.compress.BOX", newBox.substr(0, 7)}},
       oldIndex,
       oldBox},
      {"built, not committed",
       {{"box.compress.IND", newIndex}, {"box.compress.BOX", newBox}},
       oldIndex,
       oldBox},
      {"committed",
       {{"box.compressed.IND", newIndex}, {"box.compress.BOX", newBox}},
       newIndex,
       newBox},
      {"box in place", {{"box.compressed.IND", newIndex}, {"box.BOX", newBox}}, newIndex, newBox},
  };
  for (const State& state : states) {
    SCOPED_TRACE(state.name);
    dir.Write("box.IND", oldIndex);
    dir.Write("box.BOX", oldBox);
    for (const auto& [name, bytes] : state.files) dir.Write(name, bytes);
    TMailBox opened(base);  // the next open recovers
    EXPECT_EQ(dir.Read("box.IND"), state.index);
    EXPECT_EQ(dir.Read("box.BOX"), state.box);
    EXPECT_TRUE(Leftovers().empty());
  }
}

}  // namespace
}  // namespace kestrel
