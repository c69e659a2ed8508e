/*
 * Decodes HZ text, in which two-byte characters are written as seven-bit pairs between "~{" and
 * "~}". DecodeHzText works on a string, and DecodeHzRange on a part of one stream, writing to
 * another.
 */
#include "message/hz_text.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

// Inside a span each byte gets its high bit set, so 'c' (63) becomes E3. This holds for line ends
// too: CR LF turns into 8D 8A.
TEST(DecodeHzText, Table) {
  struct Row {
    const char* name;
    std::string text;
    std::string expected;
  };
  const Row rows[] = {
      {"one span", "ab~{cdef~}gh", "ab\xE3\xE4\xE5\xE6gh"},
      {"two spans", "~{Dc~}-~{:C~}", "\xC4\xE3-\xBA\xC3"},
      {"unmatched opener stays", "a~{bc", "a~{bc"},
      {"closer alone stays", "a~}b", "a~}b"},
      {"other escapes stay", "a~~b~\r\nc", "a~~b~\r\nc"},
      {"empty span", "a~{~}b", "ab"},
      {"span across a line end", "~{a\r\nb~}", "\xE1\x8D\x8A\xE2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(DecodeHzText(row.text), row.expected);
  }
}

// The numbers are a start and a length: 6 bytes from offset 2 are exactly "~{Dc~}".
TEST(DecodeHzRange, AppendsTheRangeAndKeepsTheInputPosition) {
  TMemoryStream in(std::string("xx~{Dc~}yy"));
  in.SetPosition(1);
  TMemoryStream out(std::string("old"));
  out.SetPosition(3);
  DecodeHzRange(in, 2, 6, out);
  EXPECT_EQ(out.Bytes(), "old\xC4\xE3");
  EXPECT_EQ(in.Position(), 1);
}

TEST(DecodeHzRange, SpansOnlyBeforeAZeroByte) {
  // The length is given because the text holds a zero byte: 6 + 1 + 6 = 13.
  const std::string data("~{Dc~}\0~{Dc~}", 13);
  TMemoryStream in(data);
  TMemoryStream out;
  DecodeHzRange(in, 0, in.Size(), out);
  EXPECT_EQ(out.Bytes(), std::string("\xC4\xE3\0~{Dc~}", 9));
}

TEST(DecodeHzRange, LargeRangesAreDecoded) {
  std::string data;
  while (data.size() < 200000) data += "~{Dc~}\r\n";
  TMemoryStream in(data);
  TMemoryStream out;
  DecodeHzRange(in, 0, in.Size(), out);
  // Each 8-byte unit shrinks to 4: one two-byte character and the CRLF.
  EXPECT_EQ(out.Size(), static_cast<int64_t>(data.size() / 8 * 4));
}

}  // namespace
}  // namespace kestrel
