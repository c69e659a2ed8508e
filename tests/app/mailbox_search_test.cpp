#include "app/mailbox_search.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/message_text_operations.h"
#include "settings/file_io.h"
#include "store/idx_file.h"
#include "tests/message/msg_test_util.h"
#include "tests/support/temp_dir.h"

namespace kestrel {
namespace {

// A mailbox large enough to fill a few blocks of records, each searched on several threads
// while the next is read: its hits and the count of messages the decoder refused come out
// as a search of one message after the other gives them, also when its last record points
// past the box file's end.
TEST(MailboxSearchTest, FindsWhatTheSearchOfEachMessageFindsInOrder) {
  test::TempDir dir;
  const std::string base = dir.File("in");
  std::vector<int32_t> numbers;
  {
    TMailBox box(base);
    TIdxFile::TAppendBatch batch(box);
    for (int i = 0; i < 36000; ++i) {
      std::string text;
      switch (i % 7) {
        case 0: text = "Subject: =?gb2312?B?bmVlZGxl?= " + std::to_string(i) + "\n\nx\n"; break;
        case 1:
          text =
              "Subject: s\nMime-Version: 1.0\nContent-Transfer-Encoding: "
              "quoted-printable\n\nnee=\ndle\n";
          break;
        case 2:
          text =
              "Mime-Version: 1.0\nContent-Type: multipart/mixed\n\nno boundary: a needle and a "
              "warning\n";
          break;
        case 3: text = "X-Note: needle\n\nnothing\n"; break;
        default: text = "Subject: plain " + std::to_string(i) + "\n\nbody\n"; break;
      }
      if (i % 1000 == 999) text = "Subject: s\n\nthe last NEEDLE of a thousand\n";
      TMailHead head;
      head.number = kNoMessage;
      TMemoryStream stream(test::Crlf(text));
      box.AppendMessage(head, stream, /*durable=*/false);
      numbers.push_back(head.number);
    }
    box.Sync();
    box.DeleteMessage(numbers[14]);
  }
  std::vector<int32_t> expected;
  TMessageSearch one(base);
  for (int32_t n : numbers) {
    if (one.Matches(n, "needle", false, false)) expected.push_back(n);
  }
  std::vector<int32_t> found;
  TMailBox box(base);
  const size_t undecodable =
      SearchMailbox(box, "needle", [&](const TIdxRecord& r) { found.push_back(r.Identity()); });
  EXPECT_EQ(found, expected);
  EXPECT_EQ(undecodable, one.Undecodable());
  EXPECT_GT(found.size(), 8000u);
  EXPECT_GT(undecodable, 4000u);  // every seventh message has no boundary

  // The last message (a hit) cut off: every hit before it, then the error.
  const std::string bytes = dir.Read("in.BOX");
  dir.Write("in.BOX", bytes.substr(0, bytes.size() - 4));
  found.clear();
  TMailBox cut(base);
  EXPECT_THROW(
      SearchMailbox(cut, "needle", [&](const TIdxRecord& r) { found.push_back(r.Identity()); }),
      EFileException);
  ASSERT_EQ(expected.back(), numbers.back());
  expected.pop_back();
  EXPECT_EQ(found, expected);
}

TEST(MailboxSearchTest, ARecordOutsideTheBoxEndsTheSearchAfterTheHitsBeforeIt) {
  test::TempDir dir;
  const std::string base = dir.File("in");
  test::StoreMessage(base, test::Crlf("Subject: needle one\n\nx\n"));
  test::StoreMessage(base, test::Crlf("Subject: needle two, cut\n\nx\n"));
  const std::string bytes = dir.Read("in.BOX");
  dir.Write("in.BOX", bytes.substr(0, bytes.size() - 4));
  std::vector<int32_t> found;
  TMailBox box(base);
  EXPECT_THROW(
      SearchMailbox(box, "needle", [&](const TIdxRecord& r) { found.push_back(r.Identity()); }),
      EFileException);
  EXPECT_EQ(found, std::vector<int32_t>{1});
}

// Real mail of every kind (encoded words in many sets, Base64, quoted-printable, HTML,
// nested and broken multiparts): the look at the raw bytes never costs a hit.
TEST(MailboxSearchTest, TheCorpusGivesWhatTheSearchOfEachMessageGives) {
  const std::string shared = test::SharedDir();
  if (shared.empty()) GTEST_SKIP() << "no shared corpus";
  test::TempDir dir;
  const std::string base = dir.File("in");
  std::vector<int32_t> numbers;
  {
    TMailBox box(base);
    TIdxFile::TAppendBatch batch(box);
    for (const auto& entry :
         std::filesystem::directory_iterator(JoinPath(JoinPath(shared, "corpus"), "messages"))) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::string stored;  // with the CR LF line ends of stored mail
      for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) stored += '\r';
        stored += text[i];
      }
      TMailHead head;
      head.number = kNoMessage;
      TMemoryStream stream(stored);
      box.AppendMessage(head, stream, /*durable=*/false);
      numbers.push_back(head.number);
    }
    box.Sync();
  }
  for (const char* word : {"the", "a", "html", "http", "mail", "Subject", "charset", "=", "?",
                           "foo", "base64", "utf", "zip", "png", "begin", "~{", "=?", "x"}) {
    SCOPED_TRACE(word);
    TMessageSearch one(base);
    std::vector<int32_t> expected;
    for (int32_t n : numbers) {
      if (one.Matches(n, word, false, false)) expected.push_back(n);
    }
    std::vector<int32_t> found;
    TMailBox box(base);
    const size_t undecodable =
        SearchMailbox(box, word, [&](const TIdxRecord& r) { found.push_back(r.Identity()); });
    EXPECT_EQ(found, expected);
    EXPECT_EQ(undecodable, one.Undecodable());
  }
}

}  // namespace
}  // namespace kestrel
