#include "text/charset.h"

#include <gtest/gtest.h>

namespace kestrel::charset {
namespace {

// "中文" in the sets below.
const std::string kGb = "\xD6\xD0\xCE\xC4";
const std::string kUtf8 = "\xE4\xB8\xAD\xE6\x96\x87";
const std::string kBig5 = "\xA4\xA4\xA4\xE5";

TEST(Charset, ConvertsDeclaredSetsToTheSystemSet) {
  struct Row {
    const char* name;
    std::string text;
    const char* charsetName;
    std::string expected;
  };
  const Row rows[] = {
      {"UTF-8", kUtf8, "UTF-8", kGb},
      {"name in other case, with blanks", kUtf8, " utf-8 ", kGb},
      {"Big5", kBig5, "big5", kGb},
      {"ISO-8859-1", "caf\xE9", "ISO-8859-1", "caf\xA8\xA6"},
      {"ISO-2022-JP is 7-bit but still converted", "\x1B$B$\"\x1B(B", "ISO-2022-JP", "\xA4\xA2"},
      {"UTF-16 holds zero bytes", std::string("\0S\0a", 4), "UTF-16BE", "Sa"},
      {"x- prefix", kGb, "x-gbk", kGb},
      {"a name iconv does not know", "\xC7\xD1", "ks_c_5601-1987", "\x83\x36\x84\x33"},  // U+D55C
      // GB2312 labels are read as their superset: GBK text comes through unchanged.
      {"GBK text labelled GB2312", "\x81\x40", "gb2312", "\x81\x40"},
      // A wrong label never loses the text.
      {"unknown set keeps the bytes", "\xFF\xFE", "x-no-such-set", "\xFF\xFE"},
      {"invalid UTF-8 byte is kept, the rest converted", kUtf8 + "\xFF" + kUtf8, "UTF-8",
       kGb + "\xFF" + kGb},
      // A character cut at the end is one replacement character, never a bogus one.
      {"cut at the end", kUtf8 + "\xE6\x98", "UTF-8", kGb + "\x84\x31\xA4\x37"},
      {"cut UTF-16 at the end", std::string("\0S\x4E", 3), "UTF-16BE", "S\x84\x31\xA4\x37"},
      // Without a byte-order mark UTF-16 and UTF-32 are big-endian, unless their zero bytes
      // plainly say otherwise.
      {"UTF-16 without a mark", std::string("\x4E\x2D\0A", 4), "utf-16",
       "\xD6\xD0"
       "A"},
      {"UTF-16 CJK only without a mark", "\x4E\x2D\x65\x87", "UTF-16", kGb},
      {"UTF-16 without a mark, zeros after ASCII", std::string("-N\0\0A\0", 6), "UTF-16",
       std::string("\xD6\xD0\0A", 4)},
      {"UTF-32 without a mark", std::string("\0\0\x4E\x2D", 4), "UTF-32", "\xD6\xD0"},
      {"UTF-32 without a mark, zeros at the end", std::string("-N\0\0", 4), "UTF-32", "\xD6\xD0"},
      {"UTF-16 little-endian by its mark", std::string("\xFF\xFE\x2D\x4E", 4), "UTF-16",
       "\xD6\xD0"},
      // An 8-bit text labelled ASCII, or not labelled, is sniffed.
      {"us-ascii label on UTF-8", kUtf8, "us-ascii", kGb},
      {"us-ascii label on GB2312", kGb, "us-ascii", kGb},
      {"7-bit text", "plain", "UTF-8", "plain"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ToSystem(row.text, row.charsetName), row.expected);
  }
}

TEST(Charset, MadeUpSetNamesKeepTheBytesAndLeaveTheKnownOnesWorking) {
  for (int i = 0; i < 300; ++i) {
    EXPECT_EQ(ToSystem("\xFF", "x-made-up-" + std::to_string(i)), "\xFF");
    EXPECT_EQ(ToSystem(kUtf8, i % 2 ? "utf-8" : "UTF-8"), kGb);
  }
}

TEST(Charset, ConvertsSystemTextOut) {
  EXPECT_EQ(FromSystem(kGb, "UTF-8"), kUtf8);
  EXPECT_EQ(FromSystem(kGb, "BIG5"), kBig5);
  // Characters the target cannot hold, or an unknown target, leave the text as it is.
  EXPECT_EQ(FromSystem(kGb, "ISO-8859-1"), kGb);
  EXPECT_EQ(FromSystem(kGb, "no-such-set"), kGb);
}

TEST(Charset, ConvertsForDisplayReplacingOnlyTheCharactersAtFault) {
  struct Row {
    const char* name;
    std::string system;
    const char* set;
    std::string expected;
  };
  const Row rows[] = {
      {"one bad byte amid GB2312", "\xD6\xF7\xFF\xCC\xE2", "UTF-8", "主?题"},
      {"a lead byte cut off at the end", "ab\xD6", "UTF-8", "ab?"},
      {"two-byte characters ASCII cannot hold",
       "a\xD6\xF7"
       "b",
       "ANSI_X3.4-1968", "a?b"},
      // U+00C0 is a four-byte GB18030 character that Latin-1 holds; U+4E3B is not.
      {"four-byte character kept, two-byte replaced", "\x81\x30\x86\x38\xD6\xF7", "ISO-8859-1",
       "\xC0?"},
      {"plain ASCII", "plain", "ANSI_X3.4-1968", "plain"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(FromSystemReplacing(row.system, row.set, "?"), row.expected);
  }
}

TEST(Charset, DisplayConversionToUtf8AgreesWithIconvForEveryTwoByteCharacter) {
  // The two-byte characters go through a table; it must give what iconv gives.
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    std::string row;
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      const std::string character{static_cast<char>(lead), static_cast<char>(trail)};
      if (ToSystem(FromSystem(character, "UTF-8"), "UTF-8") == character &&
          FromSystem(character, "UTF-8") != character) {
        row += character + "|";
      }
    }
    SCOPED_TRACE(lead);
    EXPECT_EQ(FromSystemReplacing(row, "UTF-8", "?"),
              ConvertReplacing(row, "UTF-8", "GB18030", "?"));
  }
}

TEST(Charset, DisplayConversionOfPiecesGivesTheConversionOfTheWhole) {
  // A lead byte cut off at a piece's end, two- and four-byte characters, a byte that is no
  // character, controls between the pieces.
  const std::string pieces[] = {
      "plain ",           "\xD5\xC5\xC8\xFD",     "\t",       "ab\xD6", "\n",
      "\x81\x30\x81\x30", "\x81\x30\x86\x38\xFF", "x\xD6\xF7"};
  for (const char* set : {"UTF-8", "ANSI_X3.4-1968", "ISO-8859-1", "no-such-set"}) {
    SCOPED_TRACE(set);
    const TDisplayConversion conversion(set, "?");
    std::string whole, converted;
    for (const std::string& piece : pieces) {
      whole += piece;
      conversion.Append(converted, piece);
    }
    EXPECT_EQ(converted, FromSystemReplacing(whole, set, "?"));
  }
}

TEST(Charset, DisplayConversionToUtf8CanReplaceC1Controls) {
  // U+0080, U+009F (C1 controls) and U+00A0 (not one) as four-byte GB18030 characters.
  const std::string text =
      "\x81\x30\x81\x30"
      "a\x81\x30\x84\x31\x81\x30\x84\x32";
  std::string kept, replaced;
  TDisplayConversion("UTF-8", "?").Append(kept, text);
  TDisplayConversion("UTF-8", "?", true).Append(replaced, text);
  EXPECT_EQ(kept, "\u0080a\u009F\u00A0");
  EXPECT_EQ(replaced, "\uFFFDa\uFFFD\u00A0");
}

TEST(Charset, SniffsUndeclaredText) {
  const std::string kReplacement = "\x84\x31\xA4\x37";  // U+FFFD
  struct Row {
    const char* name;
    std::string text;
    const char* fallback;
    std::string expected;
  };
  const Row rows[] = {
      {"UTF-8", kUtf8, "", kGb},
      {"not UTF-8: already the system set", kGb, "", kGb},
      {"7-bit", "ascii", "big5", "ascii"},
      // A text cut inside its last character keeps every other one
      {"cut after the lead byte", kUtf8 + "\xE4", "", kGb + kReplacement},
      {"cut after a continuation byte", kUtf8 + "\xE4\xB8", "", kGb + kReplacement},
      {"a stray continuation byte is no cut", kUtf8 + "\xB8", "", kUtf8 + "\xB8"},
      // Text that is not UTF-8 is read in the message's set when it declares one
      {"declared set", kBig5, "big5", kGb},
      {"UTF-8 wins over the declared set", kUtf8, "big5", kGb},
      {"us-ascii declares nothing", kGb, "us-ascii", kGb},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(SniffToSystem(row.text, row.fallback), row.expected);
  }
}

TEST(Charset, EachTextGetsAFreshConverter) {
  // A byte-order mark chooses the byte order of its own text only.
  EXPECT_EQ(ToSystem(std::string("\xFF\xFE"
                                 "a\0",
                                 4),
                     "UTF-16"),
            "a");
  EXPECT_EQ(ToSystem(std::string("\xFE\xFF\0"
                                 "b",
                                 4),
                     "UTF-16"),
            "b");
  EXPECT_EQ(ToSystem(std::string("\xFF\xFE"
                                 "d\0",
                                 4),
                     "UTF-16"),
            "d");
}

TEST(Charset, ValidatesUtf8) {
  struct Row {
    const char* name;
    std::string text;
    bool valid;
  };
  const Row rows[] = {
      {"empty", "", true},
      {"ASCII", "abc", true},
      {"two to four bytes", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", true},
      {"overlong two-byte", "\xC0\xAF", false},
      {"overlong three-byte", "\xE0\x80\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"lone continuation", "\x80", false},
      {"truncated", "\xE4\xB8", false},
      {"GB2312 text", kGb, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(IsValidUtf8(row.text), row.valid);
  }
  EXPECT_FALSE(LooksLikeUtf8("abc"));
  EXPECT_TRUE(LooksLikeUtf8(kUtf8));
}

// The windows and the terminal see every valid character of a damaged text: only the bad
// bytes are replaced, never the rest of the line.
TEST(Charset, ReplacesOnlyTheInvalidBytes) {
  const std::string kFffd = "\xEF\xBF\xBD";
  struct Row {
    const char* name;
    std::string system, utf8;
  };
  const Row rows[] = {
      {"clean text", "Re: " + kGb, "Re: " + kUtf8},
      {"a stray byte in the middle", kGb + "\xFF" + "ok", kUtf8 + kFffd + "ok"},
      {"a lead byte before ASCII keeps the ASCII", kGb + "\x81" + " ok", kUtf8 + kFffd + " ok"},
      {"a lead byte cut off at the end", kGb + "\xD6", kUtf8 + kFffd},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(SystemToUtf8(row.system), row.utf8);
  }
  EXPECT_EQ(Utf8ToSystem(kUtf8 + "\xC3" + "x"), kGb + "?x");
  EXPECT_EQ(Utf8ToSystem("\xF0\x9F\x98\x80"), "\x94\x39\xFC\x36");  // U+1F600 has a GB18030 form
}

TEST(Charset, NamesTheSetOfOutgoingText) {
  EXPECT_EQ(OutgoingName("hello", "us-ascii"), "us-ascii");
  EXPECT_EQ(OutgoingName(kGb, "us-ascii"), "GB2312");
  EXPECT_EQ(OutgoingName("\x81\x40", "us-ascii"), "GB18030");  // a GBK-only character
  EXPECT_EQ(OutgoingName(ToSystem("\xF0\x9F\x98\x80", "UTF-8"), "x"), "GB18030");  // an emoji
  EXPECT_TRUE(IsSystemSetName("GB2312"));
  EXPECT_TRUE(IsSystemSetName("cp936"));
  EXPECT_FALSE(IsSystemSetName("big5"));
}

}  // namespace
}  // namespace kestrel::charset
