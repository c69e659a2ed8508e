#include "text/text_bytes.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

// GBK characters whose trail byte lies in the ASCII range: 0x81 0x40 ("@" as trail) and
// 0x81 0x41 ("A" as trail), 0x81 0x61 ("a" as trail).
const std::string kTrailAt = "\x81\x40";
const std::string kTrailA = "\x81\x41";
const std::string kTrailLowerA = "\x81\x61";

TEST(TextBytes, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(AsciiLowerCopy("MiXeD 123"), "mixed 123");
  EXPECT_EQ(AsciiLowerCopy(kTrailA + "B"), kTrailA + "b");  // the trail "A" is not a letter
  EXPECT_EQ(AsciiUpperCopy(kTrailLowerA + "b"), kTrailLowerA + "B");
  EXPECT_EQ(AsciiLowerCopy("\xD6\xD0X"), "\xD6\xD0x");
  EXPECT_EQ(AsciiLowerCopy("\x81"), "\x81");  // a lone lead byte at the end
}

TEST(TextBytes, ComparesIgnoringCase) {
  EXPECT_TRUE(EqualsNoCase("System", "SYSTEM"));
  EXPECT_FALSE(EqualsNoCase("System", "Systems"));
  EXPECT_FALSE(EqualsNoCase(kTrailA, kTrailLowerA));  // two different characters
  EXPECT_LT(CompareNoCase("apple", "Banana"), 0);
  EXPECT_GT(CompareNoCase("b", "A"), 0);
  EXPECT_LT(CompareNoCase("ab", "abc"), 0);
  EXPECT_GT(CompareNoCase("\xB0\xA1", "z"), 0);  // bytes compare unsigned
  EXPECT_TRUE(StartsWithNoCase("Content-Type: x", "content-type:"));
}

TEST(TextBytes, FindsDelimitersBetweenCharacters) {
  struct Row {
    const char* name;
    std::string text;
    char c;
    size_t expected;
  };
  const Row rows[] = {
      {"plain", "a@b", '@', 1},
      {"trail byte is not a delimiter", kTrailAt + "x@y", '@', 3},
      {"only a trail byte", kTrailAt, '@', kNotFound},
      {"after GB2312 text", "\xD6\xD0<a>", '<', 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(FindChar(row.text, row.c), row.expected);
  }
  EXPECT_EQ(FindAnyChar(kTrailAt + "\"x,", ",\"<"), 2u);
  EXPECT_EQ(FindChar("a,b,c", ',', 2), 3u);
}

TEST(TextBytes, FindsTextAtCharacterBoundaries) {
  EXPECT_EQ(FindText("Hello World", "world", 0, true), 6u);
  EXPECT_EQ(FindText("Hello World", "world"), kNotFound);
  // "Ab" must not match starting at the trail byte of 0x81 0x41.
  EXPECT_EQ(FindText(kTrailA + "b", "Ab", 0, true), kNotFound);
  // A needle with a two-byte character matches it exactly, never folded.
  EXPECT_EQ(FindText("x" + kTrailLowerA, kTrailA, 0, true), kNotFound);
  EXPECT_EQ(FindText("x" + kTrailA, kTrailA, 0, true), 1u);
  EXPECT_EQ(FindText("abc", ""), 0u);
  EXPECT_EQ(FindText("ab", "abc"), kNotFound);
}

TEST(TextBytes, CutNeverEndsInsideATwoByteCharacter) {
  EXPECT_EQ(CutText("abc", 2), "ab");
  EXPECT_EQ(CutText("a\xB0\xA1\xB0\xA1", 4), "a\xB0\xA1");
  EXPECT_EQ(CutText("\xB0\xA1\xB0\xA1", 4), "\xB0\xA1\xB0\xA1");
  // A text that fits is kept as it is, even ending in a lone lead byte.
  EXPECT_EQ(CutText("ab\xB0", 3), "ab\xB0");
}

TEST(TextBytes, TrimsBlanks) {
  EXPECT_EQ(TrimBlanks(" \t a b \t"), "a b");
  EXPECT_EQ(TrimBlanks("   "), "");
}

}  // namespace
}  // namespace kestrel
