/*
 * Checks TByteFinder in three ways: against positions worked out by hand, with a mask of bits to
 * ignore in each needle byte, and against a plain search over random text. The plain search is
 * kept simple enough to verify by reading, because the random test takes its answer as the truth.
 */
#include "text/byte_finder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "text/text_bytes.h"

namespace kestrel {
namespace {

constexpr size_t kNone = std::string_view::npos;

// The plain search that the finder must agree with.
size_t NaiveFind(std::string_view haystack, std::string_view needle, bool ignoreCase, size_t from) {
  // Keeps the sum in the loop condition from wrapping round when `from` is huge, such as npos.
  if (from > haystack.size()) return kNone;
  // Adding to `at` instead of subtracting the sizes means that a needle longer than the haystack
  // ends the loop at once. An empty needle matches at `from` itself, even at the very end.
  for (size_t at = from; at + needle.size() <= haystack.size(); ++at) {
    bool same = true;
    for (size_t i = 0; i < needle.size() && same; ++i) {
      same = ignoreCase ? AsciiLower(haystack[at + i]) == AsciiLower(needle[i])
                        : haystack[at + i] == needle[i];
    }
    if (same) return at;
  }
  return kNone;
}

TEST(ByteFinder, Table) {
  struct Row {
    const char* name;
    std::string haystack;
    std::string needle;
    bool ignoreCase;
    size_t from;
    size_t expected;
  };
  const std::string filler(100, '.');
  // The finder works on bytes and knows nothing of two-byte characters: "a" is found in the second
  // byte of 0x81 0x41, and that second byte is folded like a letter. In the block row the needle
  // fills bytes 29 to 34, so it straddles offset 32.
  const Row rows[] = {
      {"either case", "abcXYZ", "xyz", true, 0, 3},
      {"exact case", "abcXYZ", "xyz", false, 0, kNone},
      {"a letter's other case is no other byte", "[\\]^_`{|}", "_", true, 0, 4},
      {"not before from", "ab-ab", "AB", true, 1, 3},
      {"from at the end", "ab", "b", true, 2, kNone},
      {"from beyond the end", "ab", "", true, 3, kNone},
      {"empty needle", "ab", "", true, 1, 1},
      {"longer than the haystack", "ab", "abc", true, 0, kNone},
      {"repeated bytes", "a\r\nb\r\n\r\nc", "\r\n\r\n", false, 0, 4},
      {"inside a two-byte character", "\x81\x41", "a", true, 0, 1},
      {"a letter after a lead byte, in either case", "x\x81\x61", "\x81\x41", true, 0, 1},
      {"the last start of a long haystack", filler + "Needle", "needle", true, 0, 100},
      {"across the first block", filler.substr(0, 29) + "needle" + filler, "NEEDLE", true, 0, 29},
      {"an 8-bit needle", filler + "\xD6\xD0", "\xD6\xD0", true, 0, 100},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(TByteFinder(row.needle, row.ignoreCase).Find(row.haystack, row.from), row.expected);
  }
}

TEST(ByteFinder, WildBits) {
  // "=" exactly, then "5" or "7", then "6": an escape of "V" or of "v".
  const TByteFinder escape("=56", std::string("\0\x02\0", 3));
  // The digits "5" (0x35) and "7" (0x37) differ only in bit 0x02, which the mask ignores. "3"
  // (0x33) also differs from "5" in bit 0x04, so "=36" is no match. The mask is built with an
  // explicit length because its first byte is zero.
  EXPECT_EQ(escape.Find("=66=46=56"), 6u);
  EXPECT_EQ(escape.Find("=66=76"), 3u);
  EXPECT_EQ(escape.Find("=66=46=36"), std::string_view::npos);
}

// Haystacks of a few bytes, so that candidates and near misses crowd every block and every
// tail: the finder gives the plain search's answer from every place.
TEST(ByteFinder, AgreesWithThePlainSearch) {
  // The fixed seed makes each run produce the same texts, so a failure can be repeated.
  std::mt19937 random(7);
  constexpr std::string_view kAlphabet = "aAbB\r\n-x";
  const auto text = [&](size_t size) {
    std::string s(size, ' ');
    for (char& c : s) c = kAlphabet[random() % kAlphabet.size()];
    return s;
  };
  for (int round = 0; round < 300; ++round) {
    const std::string haystack = text(random() % 150);
    const std::string needle = text(1 + random() % 4);
    for (bool ignoreCase : {true, false}) {
      const TByteFinder finder(needle, ignoreCase);
      // Runs one place past the end, so both an empty remainder and a start beyond the text are
      // compared.
      for (size_t from = 0; from <= haystack.size() + 1; ++from) {
        ASSERT_EQ(finder.Find(haystack, from), NaiveFind(haystack, needle, ignoreCase, from))
            << "needle " << testing::PrintToString(needle) << " from " << from << " in "
            << testing::PrintToString(haystack);
      }
    }
  }
}

}  // namespace
}  // namespace kestrel
