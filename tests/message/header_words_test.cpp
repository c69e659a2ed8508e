/*
 * Covers encoded words in headers in both directions, and the parameter values that use them or
 * percent escapes. Decoding turns every declared set into the system set, so the expected texts
 * are GB bytes whatever the input was. Encoding is checked mainly by decoding its result again,
 * which makes the decoder's table the ground the later tests stand on. What cannot be decoded is
 * expected back unchanged.
 */
#include "message/header_words.h"

#include <gtest/gtest.h>

#include "message/header_fields.h"

namespace kestrel {
namespace {

// "你好" in GB2312 and in UTF-8.
const std::string kNihaoGb = "\xC4\xE3\xBA\xC3";
const std::string kNihaoUtf8 = "\xE4\xBD\xA0\xE5\xA5\xBD";

// Words next to each other may share one character, so their bytes have to be joined before the
// set is converted; converted one by one, both halves would be lost. White space goes only between
// two words that decode: in "bad word then good" the blank stays.
TEST(DecodeHeaderWord, Table) {
  struct Row {
    const char* name;
    std::string value;
    std::string expected;
  };
  const Row rows[] = {
      // Both markers, in either case
      {"B word", "=?gb2312?B?xOO6ww==?=", kNihaoGb},
      {"lower-case b marker", "=?gb2312?b?xOO6ww==?=", kNihaoGb},
      {"Q word after text", "Re: =?gb2312?Q?=C4=E3=BA=C3?=", "Re: " + kNihaoGb},
      {"lower-case q and hex", "=?GB2312?q?=c4=e3=ba=c3?=", kNihaoGb},
      {"underscore is a space in Q", "=?us-ascii?Q?a_b?=", "a b"},
      {"underscore stays in B", "=?us-ascii?B?YV9i?=", "a_b"},
      // Every word, with white space between adjacent words dropped
      {"two words", "=?gb2312?B?xOM=?= =?gb2312?B?usM=?=", kNihaoGb},
      {"folded words", "=?gb2312?Q?=C4=E3?=\r\n\t=?gb2312?Q?=BA=C3?=", kNihaoGb},
      {"text between words kept", "=?us-ascii?Q?a?= and =?us-ascii?Q?b?=", "a and b"},
      {"character split between words", "=?utf-8?B?5L2g5aU=?= =?utf-8?B?vQ==?=", kNihaoGb},
      // Markers only inside a word
      {"FAQ? before a word", "FAQ? =?gb2312?B?xOO6ww==?=", "FAQ? " + kNihaoGb},
      {"subject ending in FAQ?", "Read the FAQ?", "Read the FAQ?"},
      // Declared sets are converted to the system set
      {"utf-8 word", "=?UTF-8?B?5L2g5aW9?=", kNihaoGb},
      {"latin-1 word", "=?ISO-8859-1?Q?caf=E9?=", "caf\xA8\xA6"},
      {"language suffix", "=?UTF-8*zh?B?5L2g5aW9?=", kNihaoGb},
      {"HZ set", "=?HZ-GB-2312?B?fntEYzpDfn0=?=", kNihaoGb},
      {"UTF-16 word: zero bytes are half a character", "=?utf-16be?B?AFMAYQ==?=", "Sa"},
      {"text ends at a zero character", "=?utf-8?Q?ab=00cd?=", "ab"},
      {"name cut inside its last character",
       "=?UTF-8?B?546L5bCP5pg=?=", "\xCD\xF5\xD0\xA1\x84\x31\xA4\x37"},  // 王小 and U+FFFD
      // Undeclared 8-bit text
      {"raw gb2312 stays", "Re: " + kNihaoGb, "Re: " + kNihaoGb},
      {"raw utf-8 converted", "Re: " + kNihaoUtf8, "Re: " + kNihaoGb},
      // What cannot be decoded stays as written
      {"invalid base64", "a =?gb2312?B?xO*6ww==?= b", "a =?gb2312?B?xO*6ww==?= b"},
      {"no closing", "=?gb2312?B?xOO6ww==", "=?gb2312?B?xOO6ww=="},
      {"unknown marker", "=?gb2312?X?abc?=", "=?gb2312?X?abc?="},
      {"empty charset", "=??Q?abc?=", "=??Q?abc?="},
      {"lone opener", "=?", "=?"},
      {"bad word then good", "=?x?B?*?= =?us-ascii?Q?ok?=", "=?x?B?*?= ok"},
      // Values are not cut at 255 bytes
      {"long subject", "=?us-ascii?Q?" + std::string(300, 'x') + "?=", std::string(300, 'x')},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(DecodeHeaderWord(row.value), row.expected);
  }
}

// UTF-8 is tried first, even when the message names another set, because text in other sets rarely
// forms valid UTF-8. A lone E9 does not, so it is read as ISO-8859-1 and becomes A8 A6.
TEST(DecodeHeaderWord, RawEightBitTextIsUtf8ElseTheMessageSet) {
  EXPECT_EQ(DecodeHeaderWord("Re: " + kNihaoUtf8), "Re: " + kNihaoGb);
  EXPECT_EQ(DecodeHeaderWord("caf\xE9", "ISO-8859-1"), "caf\xA8\xA6");
  EXPECT_EQ(DecodeHeaderWord(kNihaoUtf8, "ISO-8859-1"), kNihaoGb);
  EXPECT_EQ(DecodeHeaderWord(kNihaoGb), kNihaoGb);
  // Encoded words keep their own set; only the text around them is read in the fallback.
  EXPECT_EQ(DecodeHeaderWord("\xE9 =?gb2312?B?xOO6ww==?=", "ISO-8859-1"), "\xA8\xA6 " + kNihaoGb);
}

TEST(EncodeHeaderWord, NamesTheSetAndRoundTrips) {
  EXPECT_EQ(EncodeHeaderWord(""), "");
  // A blank is written as "_" and each high byte as "=" with two hex digits, so the word holds no
  // raw space.
  EXPECT_EQ(EncodeHeaderWord("a " + kNihaoGb), "=?GB2312?Q?a_=C4=E3=BA=C3?=");
  // "€" in GB18030 lies outside GB2312.
  const std::string euro = "\xA2\xE3";
  // The wider set is named only when a character needs it; the twelve bytes compared are exactly
  // the word's opening.
  EXPECT_EQ(EncodeHeaderWord(euro).substr(0, 12), "=?GB18030?Q?");
  // These texts hold the characters that mean something inside a Q word. A literal "_" left as it
  // is would come back as a space, and "?" could end the word early.
  for (const std::string& text : {kNihaoGb + "?_=:\"x", std::string("a_b c?d"), euro + kNihaoGb}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(DecodeHeaderWord(EncodeHeaderWord(text)), text);
  }
}

TEST(EncodeHeaderWord, LongTextIsSplitIntoWordsOfWholeCharacters) {
  std::string subject;
  // i % 2 * 2 is 0 or 2 in turn and picks one of the two characters, so 35 characters of two bytes
  // make the 70.
  for (int i = 0; i < 35; ++i) subject += kNihaoGb.substr(i % 2 * 2, 2);  // 70 bytes
  const std::string encoded = EncodeHeaderWord(subject);
  size_t words = 0;
  // Words are separated by one space. After the last word `next` is the size of the text, and `at`
  // moves one past it and ends the loop.
  for (size_t at = 0, next; at < encoded.size(); at = next + 1, ++words) {
    next = encoded.find(' ', at);
    if (next == std::string::npos) next = encoded.size();
    const std::string word = encoded.substr(at, next - at);
    // RFC 2047 allows an encoded word 75 characters at most.
    EXPECT_LE(word.size(), 75u);
    // Six escapes per character: a word never ends inside one.
    EXPECT_EQ((word.size() - 13) % 6, 0u) << word;
  }
  // Text this long needs several words; with a single one the checks in the loop would prove
  // nothing about splitting.
  EXPECT_GT(words, 1u);
  EXPECT_EQ(DecodeHeaderWord(encoded), subject);
}

// For plain parameters "name" is also found inside "filename", but the extended form has to match
// the whole name, so "filename*=" does not answer for "name".
TEST(DecodeParameterValue, Table) {
  struct Row {
    const char* name;
    std::string value;
    const char* parameter;
    std::string expected;
  };
  // Numbered pieces are put in order by number, not by place, and joined before conversion: in
  // "continuations in order" piece 0 ends with E5 and piece 1 goes on with A5 BD, one character in
  // UTF-8. Only piece 0 names the set.
  const Row rows[] = {
      // Plain parameters, with their encoded words decoded
      {"plain quoted", "attachment; filename=\"a b.txt\"", "filename", "a b.txt"},
      {"plain token", "attachment; filename=a.txt; size=3", "filename", "a.txt"},
      {"encoded word in a name", "application/x; name=\"=?gb2312?B?xOO6ww==?=.doc\"", "name",
       kNihaoGb + ".doc"},
      {"quoted semicolon", "attachment; filename=\"a;b.txt\"", "filename", "a;b.txt"},
      {"name found inside filename", "attachment; filename=a.txt", "name", "a.txt"},
      {"absent", "attachment", "filename", std::string(kNoParameter)},
      // RFC 2231 values, with set, language and percent escapes
      {"extended", "attachment; filename*=UTF-8''%E4%BD%A0%E5%A5%BD.txt", "filename",
       kNihaoGb + ".txt"},
      {"extended with language", "attachment; filename*=gb2312'zh'%C4%E3", "filename",
       kNihaoGb.substr(0, 2)},
      {"extended wins over plain", "attachment; filename=x.txt; filename*=UTF-8''%E4%BD%A0",
       "filename", kNihaoGb.substr(0, 2)},
      {"continuations in order",
       "attachment; filename*1*=%A5%BD.txt; filename*0*=UTF-8''%E4%BD%A0%E5", "filename",
       kNihaoGb + ".txt"},
      {"unencoded continuation", "attachment; filename*0=\"long \"; filename*1=name.txt",
       "filename", "long name.txt"},
      {"extended of a longer name is not this one", "attachment; filename*=UTF-8''a.txt", "name",
       std::string(kNoParameter)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(DecodeParameterValue(row.value, row.parameter), row.expected);
  }
}

}  // namespace
}  // namespace kestrel
