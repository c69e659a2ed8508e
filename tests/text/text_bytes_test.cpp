#include "text/text_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// The search looks only at bytes that can begin the needle and works out from the lead
// bytes before one whether it starts a character: checked against a search that steps
// through every character, over every short text of letters, a delimiter and lead bytes.
TEST(TextBytes, FindTextAgreesWithAStepByStepSearchOnEveryShortText) {
  const std::string alphabet = "aA@\x81\xB0";
  auto reference = [](std::string_view s, std::string_view needle, size_t from, bool ignoreCase) {
    for (size_t i = from; i + needle.size() <= s.size(); i += CharLength(s, i)) {
      bool match = true;
      for (size_t k = 0; k < needle.size() && match;) {
        const size_t len = CharLength(needle, k);
        for (size_t j = 0; j < len; ++j) {
          const bool fold = ignoreCase && len == 1;
          match = match && (fold ? AsciiLower(s[i + k + j]) == AsciiLower(needle[k + j])
                                 : s[i + k + j] == needle[k + j]);
        }
        k += len;
      }
      if (match) return i;
    }
    return kNotFound;
  };
  auto texts = [&](size_t maxLength) {
    std::vector<std::string> all{""};
    for (size_t i = 0; i < all.size(); ++i) {
      if (all[i].size() == maxLength) continue;
      for (char c : alphabet) all.push_back(all[i] + c);
    }
    return all;
  };
  const std::vector<std::string> needles = texts(3);
  for (const std::string& s : texts(5)) {
    for (const std::string& needle : needles) {
      if (needle.empty()) continue;
      for (size_t from = 0;; from += CharLength(s, from)) {
        for (bool ignoreCase : {false, true}) {
          ASSERT_EQ(FindText(s, needle, from, ignoreCase), reference(s, needle, from, ignoreCase))
              << "text " << testing::PrintToString(s) << " needle "
              << testing::PrintToString(needle) << " from " << from
              << (ignoreCase ? " ignoring case" : "");
        }
        if (from >= s.size()) break;
      }
    }
  }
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
