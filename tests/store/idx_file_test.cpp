// The index and box files: their exact bytes, the record operations and the batch forms.

#include "store/idx_file.h"

#include <gtest/gtest.h>

#include <cstring>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "store/day_count.h"
#include "tests/support/temp_dir.h"

namespace kestrel {
namespace {

using test::TempDir;

std::string Bytes(const TIdxRecord& r) {
  return std::string(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
}

class IdxFileTest : public ::testing::Test {
 protected:
  std::string Base(std::string_view name = "in") const { return dir.File(name); }
  // Reads the file from disk on each call, so the tests see what was really written and not what a
  // box object remembers.
  std::string Index(std::string_view name = "in") const {
    return dir.Read(std::string(name) + ".IND");
  }
  std::string Box(std::string_view name = "in") const {
    return dir.Read(std::string(name) + ".BOX");
  }

  // Appends `text` with a summary naming it.
  int32_t Add(TMailBox& box, std::string_view text, std::string_view subject = "s") {
    TMailHead head;
    head.subject = subject;
    head.unread = 1;
    TMemoryStream stream{std::string(text)};
    // AppendMessage stores the issued identity in head.number, which is how the caller learns it.
    box.AppendMessage(head, stream);
    return head.number;
  }
  std::string Text(TIdxFile& box, int32_t id) {
    TMemoryStream out;
    // A missing message is recorded as a failure but does not stop the test; the caller then
    // compares against an empty string.
    EXPECT_TRUE(box.ReadMessage(id, out));
    return out.Bytes();
  }

  TempDir dir;
};

TEST_F(IdxFileTest, NewPairIsAHeaderAndAnEmptyBox) {
  double before = DayCountNow();
  TMailBox box(Base());
  double after = DayCountNow();
  std::string index = Index();
  ASSERT_EQ(index.size(), 64u);
  EXPECT_EQ(index.substr(0, 5), std::string("QRT\0\x05", 5));
  EXPECT_EQ(index.substr(5, 4), std::string(4, '\0'));  // counter 0
  // The creation time follows the five leading bytes and the four-byte counter, at 5 + 4 = 9. That
  // is not an aligned address for a double, hence LoadDouble.
  double created = LoadDouble(reinterpret_cast<const uint8_t*>(index.data() + 9));
  // Dates count in days, so 1.0 / 86400 is one second of slack on either side.
  EXPECT_GE(created, before - 1.0 / 86400);
  EXPECT_LE(created, after + 1.0 / 86400);
  EXPECT_EQ(index.substr(17), std::string(47, '\0'));  // flag, title, reserved
  EXPECT_EQ(Box(), "");
  EXPECT_EQ(box.IndexFileName(), Base() + ".IND");
  EXPECT_EQ(box.BoxFileName(), Base() + ".BOX");
  EXPECT_EQ(box.BasePath(), Base());
}

TEST_F(IdxFileTest, AppendWritesSeparatorTextAndRecordByteForByte) {
  TMailBox box(Base());
  TMailHead head;
  head.state = sendstate::kQueued;
  head.unread = 1;
  head.attachments = 1;
  head.date = 35796.5;
  head.priority = priority::kHigh;
  head.size = 0;
  head.label = 7;
  head.address = "wang@example.cn";
  head.subject = "\xC4\xE3\xBA\xC3";  // GB2312 text
  head.number = kNoMessage;
  TMemoryStream text{std::string("Subject: x\r\n\r\nbody\r\n")};
  box.AppendMessage(head, text);
  EXPECT_EQ(head.number, 1);

  EXPECT_EQ(Box(), std::string(kBoxSeparator) + "Subject: x\r\n\r\nbody\r\n");
  std::string index = Index();
  ASSERT_EQ(index.size(), 64u + 176u);
  EXPECT_EQ(index.substr(5, 4), std::string("\x01\0\0\0", 4));  // counter
  TIdxRecord expected;
  StoreInt32(&expected.bytes[0], 1);
  expected.bytes[4] = 0;
  // The offset points past the 16-byte separator at the text itself, and the length of 20 is 12
  // for the subject line, 2 for the blank line and 6 for the body.
  StoreInt32(&expected.bytes[5], 16);
  StoreInt32(&expected.bytes[9], 20);
  StoreInt32(&expected.bytes[13], -1);  // the head's number when the summary was made
  expected.bytes[17] = 2;
  expected.bytes[18] = 1;
  expected.bytes[19] = 1;
  StoreDouble(&expected.bytes[20], 35796.5);
  expected.bytes[28] = 1;
  // Copies 20 bytes: 15 of address, its closing zero and 4 of subject. The subject's own closing
  // zero is already there in the empty record.
  std::memcpy(&expected.bytes[33], "wang@example.cn\0\xC4\xE3\xBA\xC3", 20);
  StoreUInt16(&expected.bytes[161], 7);
  // Compares all 176 bytes, so fields not set above, such as the size of 0, must be stored as
  // zeros.
  EXPECT_EQ(index.substr(64), Bytes(expected));

  TMailHead back;
  ASSERT_TRUE(box.ReadHead(1, back));
  // The stored summary still says -1, so the number read back has to come from the record's
  // identity.
  head.number = 1;
  head.size = 20;  // a stored size of 0 reads as the record's length
  EXPECT_EQ(back, head);
}

TEST_F(IdxFileTest, EmptyTextStillGetsSeparatorAndRecord) {
  TMailBox box(Base());
  int32_t id = Add(box, "");
  EXPECT_EQ(Box(), std::string(kBoxSeparator));
  auto record = box.GetRecord(id);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->Length(), 0);
  // The offset equals the size of the box file. A range check must therefore accept an empty text
  // that starts exactly at the end.
  EXPECT_EQ(record->Offset(), 16);
  EXPECT_EQ(Text(box, id), "");
}

TEST_F(IdxFileTest, AppendCopiesTheRequestedRangeOfTheStream) {
  TMailBox box(Base());
  TIdxRecord record;
  TMemoryStream stream{std::string("0123456789")};
  // The last two arguments are the start and the length: 4 bytes from position 3 are "3456".
  box.Append(record, stream, 3, 4);
  EXPECT_EQ(record.Identity(), 1);
  EXPECT_EQ(Text(box, 1), "3456");

  // From a file stream whose last bytes are still in its write buffer, copied inside the
  // kernel: the same range, exact.
  std::string large(3 << 20, 'x');
  // The letters are 4093 bytes apart, so each 4096-byte block holds at least one, at a shifting
  // place. A block copied twice or to the wrong position would show.
  for (size_t i = 0; i < large.size(); i += 4093) large[i] = static_cast<char>('a' + i % 26);
  TFileStream file(dir.File("message"), TFileStream::TMode::kCreate);
  file.Write(large);
  // Leaves out five bytes at each end, so the copy stops at size - 5, where the stream's position
  // is expected afterwards. The record still carries identity 1 from the first append and must be
  // given a new one.
  box.Append(record, file, 5, static_cast<int64_t>(large.size()) - 10);
  EXPECT_EQ(Text(box, 2), large.substr(5, large.size() - 10));
  EXPECT_EQ(file.Position(), static_cast<int64_t>(large.size()) - 5);
}

TEST_F(IdxFileTest, DeletedRecordsAreSkippedAndNeighboursFollowFileOrder) {
  TMailBox box(Base());
  for (int i = 0; i < 3; ++i) Add(box, "m" + std::to_string(i));
  EXPECT_TRUE(box.DeleteMessage(2));
  std::vector<TIdxRecord> records;
  box.ReadAllRecords(records);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].Identity(), 1);
  EXPECT_EQ(records[1].Identity(), 3);
  EXPECT_EQ(box.Neighbour(3, false), 1);
  EXPECT_EQ(box.Neighbour(1, true), 3);
  EXPECT_EQ(box.Neighbour(3, true), kNoMessage);
  EXPECT_EQ(box.Neighbour(1, false), kNoMessage);
  // An identity that does not occur: backward gives the last present record.
  EXPECT_EQ(box.Neighbour(99, false), 3);
  EXPECT_EQ(box.Neighbour(99, true), kNoMessage);
  // ReadIndex returns deleted records too, unlike ReadAllRecords, so positions in its result match
  // the slots in the file.
  EXPECT_EQ(box.ReadIndex().size(), 3u);
}

TEST_F(IdxFileTest, UnreadCountFromTheRecordsMatchesTheSummaries) {
  TMailBox box(Base());
  // Five messages, of which the fourth is deleted below, leave the values 1, 0, 2 and 1. The
  // expected count of 2 means that the value 2 does not count as unread.
  for (uint8_t unread : {1, 0, 2, 1, 1}) {
    TMailHead head;
    head.unread = unread;
    TMemoryStream stream{std::string("m")};
    box.AppendMessage(head, stream);
  }
  EXPECT_TRUE(box.DeleteMessage(4));  // a deleted unread message does not count
  THeadList heads;
  box.LoadHeads(heads);
  EXPECT_EQ(box.CountUnread(), 2u);
  EXPECT_EQ(box.CountUnread(), CountUnread(heads));
}

TEST_F(IdxFileTest, DeleteAnswersWhetherARecordWasFound) {
  TMailBox box(Base());
  Add(box, "a");
  std::string before = Index();
  EXPECT_FALSE(box.DeleteMessage(5));
  EXPECT_EQ(Index(), before);
  EXPECT_TRUE(box.DeleteMessage(1));
  EXPECT_TRUE(box.DeleteMessage(1));  // already deleted still counts as found
  TMemoryStream out;
  EXPECT_FALSE(box.ReadMessage(1, out));
  EXPECT_FALSE(box.GetRecord(1));
  try {
    // A deleted message raises an error here, while an identity that never existed, like 42 below,
    // just gives an empty answer.
    box.GetLocation(1);
    FAIL() << "a deleted message has no location";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), LoadText(text::kErrorMessageDeleted));
  }
  EXPECT_FALSE(box.GetLocation(42));
}

TEST_F(IdxFileTest, IdentitiesAreNeverReused) {
  TMailBox box(Base());
  Add(box, "a");
  Add(box, "b");
  box.DeleteAll();
  std::vector<int32_t> ids;
  box.LoadIdentities(ids);
  EXPECT_TRUE(ids.empty());
  // The counter stood at 2 and deleting everything does not turn it back, so the next identity is
  // 3.
  EXPECT_EQ(Add(box, "c"), 3);
}

TEST_F(IdxFileTest, SeveralObjectsShareTheFiles) {
  TMailBox first(Base());
  TMailBox second(Base());
  Add(first, "one");
  // This object was opened while the box was still empty. It has to take the counter and the end
  // of the files from disk, or it would issue 1 again and overwrite "one".
  Add(second, "two");
  EXPECT_EQ(Text(first, 2), "two");
  EXPECT_EQ(Text(second, 1), "one");
  THeadList heads;
  first.LoadHeads(heads);
  ASSERT_EQ(heads.size(), 2u);
  EXPECT_EQ(heads[1].number, 2);
}

TEST_F(IdxFileTest, EditHeadOverwritesInPlaceOrRefuses) {
  TMailBox box(Base());
  Add(box, "a");
  Add(box, "b");
  TMailHead head;
  ASSERT_TRUE(box.ReadHead(2, head));
  head.subject = "changed";
  box.WriteHead(head);
  TMailHead back;
  ASSERT_TRUE(box.ReadHead(2, back));
  EXPECT_EQ(back.subject, "changed");
  EXPECT_EQ(box.ReadIndex().size(), 2u);

  box.DeleteMessage(1);
  std::string before = Index();
  // Identity 1 is deleted and 7 was never issued. Both give the same error, and neither may revive
  // a record or add one.
  for (int32_t id : {1, 7}) {
    head.number = id;
    try {
      box.WriteHead(head);
      FAIL() << id;
    } catch (const EIdxFileError& e) {
      EXPECT_EQ(e.Message(), LoadText(text::kErrorMessageDeleted));
    }
  }
  EXPECT_EQ(Index(), before);
}

TEST_F(IdxFileTest, ReplaceTextAppendsAndLeavesTheOldTextAsWaste) {
  TMailBox box(Base());
  Add(box, "12345");
  Add(box, "second");
  auto record = *box.GetRecord(1);
  size_t sizeBefore = Box().size();
  TMemoryStream same{std::string("abcde")};
  box.ReplaceText(record, same);
  // The box held 16 + 5 + 16 + 6 = 43 bytes, so the new text starts at 43 + 16 = 59. The caller's
  // record is updated along with the one in the index.
  EXPECT_EQ(static_cast<size_t>(record.Offset()), sizeBefore + 16);
  EXPECT_EQ(Box().size(), sizeBefore + 16 + 5);
  EXPECT_EQ(Box().substr(16, 5), "12345");  // the old text is still there
  EXPECT_EQ(Text(box, 1), "abcde");
  EXPECT_EQ(Text(box, 2), "second");
  EXPECT_EQ(box.ReadIndex().size(), 2u);

  TIdxRecord absent;
  absent.SetIdentity(9);
  std::string index = Index(), text = Box();
  // An identity that is not in the index is passed over without an error, and the lookup must come
  // before any text is added, since the box file may not grow either.
  box.ReplaceText(absent, same);
  EXPECT_EQ(Index(), index);
  EXPECT_EQ(Box(), text);
}

TEST_F(IdxFileTest, TwoStepAppendNewAndOverExistingIdentity) {
  TMailBox box(Base());
  Add(box, "old text");
  {
    // Between BeginAppend and CompleteAppend the caller writes the text straight to the box file.
    // The enclosing block closes the stream, so buffered bytes reach the file before
    // CompleteAppend takes its length.
    std::string name = box.BeginAppend();
    EXPECT_EQ(name, box.BoxFileName());
    TFileStream out(name, TFileStream::TMode::kAppend);
    out.Write("line\r\n");
  }
  TMailHead head;
  head.number = kNoMessage;
  head.subject = "streamed";
  box.CompleteAppend(head);
  EXPECT_EQ(head.number, 2);
  EXPECT_EQ(Text(box, 2), "line\r\n");

  // Over identity 1: it keeps its identity and points at the new text.
  box.BeginAppend();
  {
    TFileStream out(box.BoxFileName(), TFileStream::TMode::kAppend);
    out.Write("new text");
  }
  // A number other than kNoMessage selects an existing record to point at the new text, so the
  // index stays at two records. Number 42 below has no record and raises an error.
  head.number = 1;
  box.CompleteAppend(head);
  EXPECT_EQ(head.number, 1);
  EXPECT_EQ(Text(box, 1), "new text");
  EXPECT_EQ(box.ReadIndex().size(), 2u);

  box.BeginAppend();
  head.number = 42;
  EXPECT_THROW(box.CompleteAppend(head), EIdxFileError);
}

TEST_F(IdxFileTest, OpenMessageIsAWindowOnTheBoxFile) {
  TMailBox box(Base());
  Add(box, "first");
  Add(box, "second message");
  auto stream = box.OpenMessage(2);
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->Size(), 14);
  EXPECT_EQ(stream->FileOffset(), 16 + 5 + 16);
  std::string all(20, '\0');
  // Asks for 20 bytes and gets 14: reading stops at the end of the message, not at the end of the
  // box file.
  all.resize(stream->Read(all.data(), all.size()));
  EXPECT_EQ(all, "second message");
  // Positions count from the start of the message, so 7 skips "second " and lands on the 'm'.
  stream->SetPosition(7);
  char c = 0;
  EXPECT_EQ(stream->Read(&c, 1), 1u);
  EXPECT_EQ(c, 'm');
  EXPECT_FALSE(box.OpenMessage(3));
}

TEST_F(IdxFileTest, MoveKeepsTheSummaryAndDeletesTheOriginal) {
  TMailBox from(Base("from"));
  TMailBox to(Base("to"));
  Add(to, "already there");
  Add(from, "alpha", "A");
  Add(from, "beta", "B");
  Add(from, "gamma", "C");
  // The result has one entry per requested identity, in the order of the request. Here 9 does not
  // exist and the second 3 has already been moved, so both give kNoMessage, while 3 and 1 become 2
  // and 3 in the target.
  std::vector<int32_t> moved = from.MoveMessages({3, 9, 1, 3}, to);
  EXPECT_EQ(moved, (std::vector<int32_t>{2, kNoMessage, 3, kNoMessage}));
  EXPECT_EQ(Text(to, 2), "gamma");
  EXPECT_EQ(Text(to, 3), "alpha");
  TMailHead head;
  ASSERT_TRUE(to.ReadHead(3, head));
  EXPECT_EQ(head.subject, "A");
  EXPECT_EQ(head.unread, 1);
  std::vector<int32_t> left;
  from.LoadIdentities(left);
  EXPECT_EQ(left, std::vector<int32_t>{2});
  EXPECT_EQ(from.MoveMessage(2, to), 4);
  EXPECT_EQ(from.MoveMessage(2, to), kNoMessage);
}

TEST_F(IdxFileTest, EditRecordsWritesOnlyWhatChanged) {
  TMailBox box(Base());
  for (int i = 0; i < 4; ++i) Add(box, "m");
  box.DeleteMessage(4);
  // The callback declines 1, 4 is deleted and 8 does not exist, so none of them is reported.
  // Identity 2 is edited once for each time it is asked for and appears twice.
  std::vector<int32_t> changed = box.EditHeads({1, 2, 4, 8, 2}, [](TMailHead& h) {
    if (h.number == 1) return false;
    h.unread = 0;
    h.label = 3;
    return true;
  });
  EXPECT_EQ(changed, (std::vector<int32_t>{2, 2}));
  TMailHead head;
  box.ReadHead(2, head);
  EXPECT_EQ(head.label, 3);
  box.ReadHead(1, head);
  EXPECT_EQ(head.label, 0);
}

TEST_F(IdxFileTest, OnlyTheFirstRecordOfAnIdentityCountsInAnyOrder) {
  TMailBox box(Base());
  for (int i = 0; i < 4; ++i) Add(box, "m" + std::to_string(i));
  // Rewrite the index as 3, 1, 3, 2: out of order, identity 3 twice.
  std::string index = Index();
  // Slot k holds identity k + 1 at this point, so slots[2] is the record of message 3.
  std::string slots[4];
  for (int k = 0; k < 4; ++k) slots[k] = index.substr(RecordPosition(k), kIdxRecordSize);
  std::string reordered =
      index.substr(0, kIdxHeaderSize) + slots[2] + slots[0] + slots[2] + slots[1];
  dir.Write("in.IND", reordered);
  std::vector<int32_t> changed = box.EditHeads({3, 2}, [](TMailHead& h) {
    h.label = 5;
    return true;
  });
  EXPECT_EQ(changed, (std::vector<int32_t>{3, 2}));
  std::vector<TIdxRecord> records = box.ReadIndex();
  EXPECT_EQ(HeadOfRecord(records[0]).label, 5);  // the first 3
  EXPECT_EQ(HeadOfRecord(records[2]).label, 0);  // the second 3 is never reached
  EXPECT_EQ(HeadOfRecord(records[3]).label, 5);
  TMailBox other(Base("other"));
  EXPECT_EQ(box.MoveMessages({3, 1}, other), (std::vector<int32_t>{1, 2}));
  // The move marks the first record of identity 3 as deleted and leaves its duplicate in slot 2
  // untouched.
  EXPECT_TRUE(box.ReadIndex()[0].Deleted());
  EXPECT_FALSE(box.ReadIndex()[2].Deleted());
}

TEST_F(IdxFileTest, HeaderFlagAndTitle) {
  TAddressBox book(Base("book"));
  EXPECT_FALSE(book.IsEncrypted());
  book.WriteTitle("Friends and family abroad");  // cut to 16 bytes
  EXPECT_EQ(book.ReadTitle(), "Friends and fami");
  // An empty title is ignored and does not erase the old one.
  book.WriteTitle("");
  EXPECT_EQ(book.ReadTitle(), "Friends and fami");
  book.SetEncrypted(true);
  EXPECT_TRUE(book.IsEncrypted());
  EXPECT_EQ(Index("book")[17], '\x01');
  book.SetEncrypted(false);
  // The 17 bytes are the 16 of the title and the zero after it; switching the flag on and off has
  // left them alone.
  EXPECT_EQ(Index("book").substr(18, 17), std::string("Friends and fami\0", 17));
  // A two-byte character is never cut in half.
  book.WriteTitle("abcdefghijklmno\xC4\xE3");
  EXPECT_EQ(book.ReadTitle(), "abcdefghijklmno");
}

TEST_F(IdxFileTest, EncryptedBoxRefusesAppendsAndChangesNothing) {
  TMailBox box(Base());
  Add(box, "a");
  box.SetEncrypted(true);
  std::string index = Index(), text = Box();
  TMemoryStream stream{std::string("x")};
  TIdxRecord record;
  try {
    box.Append(record, stream, 0, 1);
    FAIL();
  } catch (const EOperateOnEncrypted& e) {
    EXPECT_EQ(e.Message(), LoadText(text::kErrorMailboxEncryptedNoOperation));
  }
  EXPECT_THROW(box.BeginAppend(), EOperateOnEncrypted);
  TMailBox other(Base("other"));
  Add(other, "b");
  // The target refuses before the source record is deleted, so the message stays in its box, as
  // the identities read below confirm.
  EXPECT_THROW(other.MoveMessage(1, box), EOperateOnEncrypted);
  EXPECT_EQ(Index(), index);
  EXPECT_EQ(Box(), text);
  std::vector<int32_t> ids;
  other.LoadIdentities(ids);
  EXPECT_EQ(ids, std::vector<int32_t>{1});
}

TEST_F(IdxFileTest, ExistingBoxFileIsKeptWhenTheIndexIsMade) {
  dir.Write("in.BOX", "precious");
  // The index is missing but the box file is not, so the constructor must create the first without
  // truncating the second.
  TMailBox box(Base());
  EXPECT_EQ(Box(), "precious");
  EXPECT_EQ(Index().size(), 64u);
}

}  // namespace
}  // namespace kestrel
