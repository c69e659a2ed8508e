/*
 * Checks how a stored message's source text is read line by line and saved to a file. The fixture
 * writes two messages into one mailbox, and the tests open a source by mailbox path and message
 * number. ReadLines fills a list from the header alone or from the whole message under a byte
 * limit, while SaveAs copies the stored text regardless of what was read before.
 */
#include "app/message_source.h"

#include <gtest/gtest.h>

#include "settings/exception.h"
#include "store/idx_file.h"
#include "tests/message/msg_test_util.h"
#include "tests/support/temp_dir.h"

namespace kestrel {
namespace {

using Lines = std::vector<std::string>;

class MessageSourceTest : public ::testing::Test {
 protected:
  test::TempDir dir_;
  std::string base_ = dir_.File("in");
  // Two messages, so that the first one's lines must stop at its own end.
  const std::string text_ = test::Crlf("From: a@b\nSubject: s\n\nbody 1\n\nbody 2\n");
  int32_t number_ = test::StoreMessage(base_, text_);
  int32_t other_ = test::StoreMessage(base_, test::Crlf("From: other\n\nnot this one\n"));
};

TEST_F(MessageSourceTest, HeaderStopsAtTheBlankLineAndAllStopsAtTheMessageEnd) {
  TMessageSource source(base_, number_);
  Lines lines;
  EXPECT_TRUE(source.ReadLines(true, 1 << 20, lines));
  EXPECT_EQ(lines, (Lines{"From: a@b", "Subject: s"}));
  EXPECT_TRUE(source.ReadLines(false, 1 << 20, lines));
  EXPECT_EQ(lines, (Lines{"From: a@b", "Subject: s", "", "body 1", "", "body 2"}));
}

TEST_F(MessageSourceTest, TheSizeLimitKeepsTheLinesThatFit) {
  TMessageSource source(base_, number_);
  Lines lines;
  // "From: a@b" and "Subject: s" with their line ends are 23 bytes.
  EXPECT_FALSE(source.ReadLines(false, 24, lines));
  // The empty line would bring the total to 25 bytes, over the limit of 24, so reading stops
  // before it and returns false.
  EXPECT_EQ(lines, (Lines{"From: a@b", "Subject: s"}));
  // The limit is inclusive: exactly 23 bytes still fit.
  EXPECT_TRUE(source.ReadLines(true, 23, lines));
}

TEST_F(MessageSourceTest, SaveAsCopiesTheWholeMessageWhateverIsShown) {
  TMessageSource source(base_, number_);
  Lines lines;
  source.ReadLines(true, 1 << 20, lines);
  source.SaveAs(dir_.File("saved.txt"));
  EXPECT_EQ(dir_.Read("saved.txt"), text_);
}

TEST_F(MessageSourceTest, ADeletedMessageIsRefused) {
  TMailBox(base_).DeleteMessage(other_);
  EXPECT_THROW(TMessageSource(base_, other_), Exception);
  EXPECT_THROW(TMessageSource(base_, 999), Exception);
}

}  // namespace
}  // namespace kestrel
