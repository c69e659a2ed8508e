#include "store/head_filter.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

TMailHead Head(std::string address, std::string subject) {
  TMailHead head;
  head.address = std::move(address);
  head.subject = std::move(subject);
  return head;
}

TEST(HeadFilter, KeepsTheEntriesWhoseSenderOrSubjectHoldsTheText) {
  const THeadList list = {
      Head("Li Rongqing", "\xBB\xE1\xD2\xE9 agenda"),  // "会议 agenda"
      Head("wang@example.com", "Lunch"), Head("\xD5\xC5\xC8\xFD", "AGENDA for Monday"),  // "张三"
  };
  struct Row {
    const char* name;
    std::string text;
    std::vector<size_t> expected;
  };
  const Row rows[] = {
      {"empty text keeps all", "", {0, 1, 2}},
      {"subject, either case", "agenda", {0, 2}},
      {"sender", "WANG", {1}},
      {"Chinese in the subject", "\xBB\xE1\xD2\xE9", {0}},
      {"Chinese in the sender", "\xC8\xFD", {2}},
      {"no match", "zzz", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(FilterHeads(list, row.text), row.expected);
  }
}

// The trail byte of "\xC1\x41" is an "A" in the ASCII range: a text is only found at
// character boundaries.
TEST(HeadFilter, NeverMatchesInsideATwoByteCharacter) {
  const THeadList list = {Head("x", "\xC1\x41")};  // GBK lead byte with an ASCII-range trail
  EXPECT_TRUE(FilterHeads(list, "A").empty());
}

}  // namespace
}  // namespace kestrel
