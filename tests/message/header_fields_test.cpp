/*
 * Pins down how header lines are searched and taken apart: a field's value is found and unfolded,
 * then split into recipients, parameters, a priority, or names and addresses. Most tests are
 * tables of one input and one result, run row by row under the row's name. The functions work on
 * bytes of the system set, so several rows hold two-byte characters whose second byte looks like
 * ASCII. The last test covers the name and address pairs kept in memory.
 */
#include "message/header_fields.h"

#include <gtest/gtest.h>

#include "message/runtime_address.h"

namespace kestrel {
namespace {

// A null `expected` stands for the 400 letters of the long row, which cannot be written as a
// literal.
struct FieldRow {
  const char* name;
  THeaderLines lines;
  const char* field;
  const char* expected;
};

// A following line is joined if it begins with a blank or has no colon, and one space replaces its
// indent. That is why " Re: x" continues a subject in spite of its colon, while "To: c" starts a
// new field.
TEST(GetHeaderField, Table) {
  const FieldRow rows[] = {
      // Lookup by folded prefix, first match only
      {"name in other case", {"subject: Hi"}, "Subject:", "Hi"},
      {"name without colon", {"Content-Type: text/plain"}, "Content-Type", "text/plain"},
      {"To: never matches Reply-To:", {"Reply-To: r", "To: t"}, "To:", "t"},
      {"first of two lines", {"To: a", "To: b"}, "To:", "a"},
      {"absent", {"From: x"}, "Subject:", ""},
      {"value trimmed", {"Subject: \t hi \t"}, "Subject:", "hi"},
      // Continuation by the absence of a colon
      {"joined with one space",
       {"Subject: first", "  second part"},
       "Subject:",
       "first second part"},
      {"field line with colon not joined", {"Subject: a", "To: c"}, "Subject:", "a"},
      {"folded line with colon joined", {"Subject: Fwd:", " Re: x"}, "Subject:", "Fwd: Re: x"},
      {"folded parameter with colon",
       {"Content-Type: multipart/mixed;", "\tboundary=\"a:b\""},
       "Content-Type",
       "multipart/mixed; boundary=\"a:b\""},
      {"continuation without blank", {"Subject: a", "b"}, "Subject:", "a b"},
      // Values are not cut at 255 bytes
      {"long value kept", {"Subject: " + std::string(400, 'x')}, "Subject:", nullptr},
      // GB2312 passes through
      {"gb2312 value", {"Subject: \xC4\xE3\xBA\xC3"}, "Subject:", "\xC4\xE3\xBA\xC3"},
  };
  for (const FieldRow& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string got = GetHeaderField(row.lines, row.field);
    EXPECT_EQ(got, row.expected ? std::string(row.expected) : std::string(400, 'x'));
  }
}

// Items are added behind those already in the list. Lines that begin with a space continue it, and
// "Subject: x" ends it.
TEST(GetHeaderList, ReadsTheEncoderRecipientLayout) {
  std::vector<std::string> items{"kept"};
  GetHeaderList({"To: w1,", " w2,", " w3", "Subject: x"}, "To:", items);
  EXPECT_EQ(items, (std::vector<std::string>{"kept", "w1", "w2", "w3"}));
}

// Unlike GetHeaderField, the list does not go on over a tab: "\tc" ends it, and " d" after it is
// lost too. An absent field adds nothing.
TEST(GetHeaderList, TabOrEmptyLineEndsTheList) {
  std::vector<std::string> items;
  GetHeaderList({"CC: a, b", "\tc", " d"}, "CC:", items);
  GetHeaderList({"BCC: e", "", " f"}, "BCC:", items);
  GetHeaderList({"From: g"}, "To:", items);
  EXPECT_EQ(items, (std::vector<std::string>{"a", "b", "e"}));
}

TEST(SplitAtCommas, Table) {
  struct Row {
    const char* name;
    const char* text;
    std::vector<std::string> expected;
  };
  // The text after the last comma counts as an item only if it has at least one byte: "a," gives
  // one item, but "a,  " gives a second one that is empty after trimming.
  const Row rows[] = {
      {"items trimmed", " a , b ", {"a", "b"}},
      {"empty item kept", "a,,b", {"a", "", "b"}},
      {"trailing comma gives no item", "a,", {"a"}},
      {"blank remainder gives empty item", "a,  ", {"a", ""}},
      // A comma inside a quoted display name does not split
      {"quoted comma", "\"Li, Rongqing\" <li@x>, b", {"\"Li, Rongqing\" <li@x>", "b"}},
      {"escaped quote inside quotes", "\"a\\\", b\" <a@x>, c", {"\"a\\\", b\" <a@x>", "c"}},
      {"a quote without its pair is a byte", "O\"Neil <o@x>, c", {"O\"Neil <o@x>", "c"}},
      {"empty text", "", {}},
      // A GBK trail byte is never a delimiter (0x2C cannot be one, 0x40 can)
      {"two-byte characters", "\x81\x40,\xB0\xA1", {"\x81\x40", "\xB0\xA1"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> items;
    SplitAtCommas(row.text, items);
    EXPECT_EQ(items, row.expected);
  }
}

TEST(GetParameter, Table) {
  struct Row {
    const char* name;
    const char* parameter;
    const char* value;
    const char* expected;
  };
  // The name is searched as plain text in any case, one byte after it is skipped, and the value
  // starts there. So "charset:x" gives "x" just as "charset=x" would, and "name" is found in the
  // tail of "filename".
  const Row rows[] = {
      // Quoted and unquoted values
      {"quoted boundary", "Boundary", "multipart/mixed; boundary=\"=_a b;c\"", "=_a b;c"},
      {"unquoted up to a space", "Boundary", "multipart/mixed; boundary=abc; charset=x", "abc"},
      {"unquoted to the end", "charset", "text/plain; charset=gb2312", "gb2312"},
      {"unclosed quote runs to the end", "name", "x; name=\"a.txt", "a.txt"},
      // Plain substring search: the first occurrence wins
      {"name inside filename", "name", "attachment; filename=a.txt", "a.txt"},
      {"name in any case", "NAME", "x; Name=b.txt", "b.txt"},
      // The byte after the name is skipped unseen
      {"no equals sign", "charset", "text/plain; charset:x", "x"},
      {"name at the very end", "charset", "text/plain; charset", ""},
      {"absent", "Boundary", "text/plain", "$$Unable to Get$$"},
  };
  // An absent name gives the marker text, a name without a value gives an empty one; callers can
  // tell the two apart.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(GetParameter(row.parameter, row.value), row.expected);
  }
}

// The result is one of three levels, 1, 3 or 5. Digit 2 goes to 1 and digit 4 to 5; a missing or
// unreadable value gives 3.
TEST(GetPriority, Table) {
  struct Row {
    const char* name;
    THeaderLines lines;
    int expected;
  };
  // The key may be the tail of a longer name, as in "X-MSMail-Priority:", but a colon has to
  // follow it. "Subject: priority 1" has none there, so the next line decides.
  const Row rows[] = {
      {"normal", {"X-Priority: 3 (Normal)"}, 3},
      {"highest", {"X-Priority: 1 (Highest)"}, 1},
      {"word low", {"X-MSMail-Priority: Low"}, 5},
      {"digit 2 is high", {"Priority: 2"}, 1},
      {"digit 4 is low", {"Priority: 4"}, 5},
      {"unreadable is normal", {"Priority: urgent"}, 3},
      {"no such line", {"Subject: 1"}, 3},
      // The first qualifying line decides; a line beginning with a space does not qualify
      {"first line wins", {"X-Priority: 5", "Priority: high"}, 5},
      {"indented line skipped", {" X-Priority: 1", "X-Priority: 5"}, 5},
      {"key without colon skipped", {"Subject: priority 1", "Priority: low"}, 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(GetPriority(row.lines, "Priority"), row.expected);
  }
}

// 0x7F is the last seven-bit value and 0x80 the first that counts as high.
TEST(EightBit, FirstHighByteDecides) {
  EXPECT_FALSE(HasEightBit("plain \x7F"));
  EXPECT_TRUE(HasEightBit("a\x80"));
  EXPECT_FALSE(AnyLineEightBit({"a", "b"}));
  EXPECT_TRUE(AnyLineEightBit({"a", "\xC4\xE3"}));
}

// Names and addresses come back as two texts, each joined with ", ". Quotes are removed from the
// names, so "Li, Rongqing, w2" stands for two people and cannot be split again at its commas.
TEST(ParseAddressList, Table) {
  struct Row {
    const char* name;
    const char* value;
    const char* names;
    const char* addresses;
  };
  // Without its closing bracket, "Wang <w1" is kept whole as a name and the address stays empty;
  // nothing is guessed from the part after "<".
  const Row rows[] = {
      {"angle and comment forms", "Wang Wu <w1>, w2 (Li Si)", "Wang Wu, Li Si", "w1, w2"},
      {"comment after the address", "a@b.test (Ann Name)", "Ann Name", "a@b.test"},
      {"blanks inside the brackets", "Ann < a@b.test >", "Ann", "a@b.test"},
      {"quoted name", "\"Wang Wu\" <w1@x>", "Wang Wu", "w1@x"},
      {"bare address names itself", "w1@x", "w1@x", "w1@x"},
      {"angle address only", "<w1@x>", "w1@x", "w1@x"},
      {"no closing bracket: no address", "Wang <w1", "Wang <w1", ""},
      {"empty value", "", "", ""},
      {"gb2312 name", "\xCD\xF5\xCE\xE5 <w@x>", "\xCD\xF5\xCE\xE5", "w@x"},
      {"comma in a quoted name", "\"Li, Rongqing\" <li@x>, w2", "Li, Rongqing, w2", "li@x, w2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TAddressPair pair = ParseAddressList(row.value);
    EXPECT_EQ(pair.Names, row.names);
    EXPECT_EQ(pair.Addresses, row.addresses);
  }
}

// The name comes from the quotes or the comment if there is one, else from the address; an item
// that cannot be read is returned whole.
TEST(DisplayNameOf, Table) {
  struct Row {
    const char* item;
    const char* expected;
  };
  const Row rows[] = {
      {"\"Wang Wu\" <w1>", "Wang Wu"}, {"<w1>", "w1"}, {"(Li Si) <w1>", "Li Si"},
      {"w2 (Li Si)", "Li Si"},         {"w2", "w2"},   {"Wang <w1", "Wang <w1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.item);
    EXPECT_EQ(DisplayNameOf(row.item), row.expected);
  }
}

TEST(AddressOf, RemovesCommentAndQuotedPartWithTheirBlanks) {
  EXPECT_EQ(AddressOf("w2 (Li Si)"), "w2");
  EXPECT_EQ(AddressOf("(Li Si) w2"), "w2");
  EXPECT_EQ(AddressOf("\"Wang\" w1@x"), "w1@x");
  // A quote without its pair opens no quoted part, so nothing is removed.
  EXPECT_EQ(AddressOf("\"open w1@x"), "\"open w1@x");
}

TEST(ItemAtPosition, Table) {
  struct Row {
    const char* name;
    const char* text;
    size_t caret;
    const char* expected;
  };
  // The caret is an offset from 0: in "a, bc ,d" offset 4 is the "c". In the two-line texts "li"
  // begins at 6, after CR at 4 and LF at 5, and a caret on the CR still belongs to the first line.
  const Row rows[] = {
      {"middle item", "a, bc ,d", 4, "bc"},
      {"first item", "a, bc", 0, "a"},
      {"caret on a comma gives nothing", "a, bc", 1, ""},
      {"beyond the text", "a", 1, ""},
      {"lone comma", ",", 0, ""},
      // One item per line in a recipient field
      {"second line", "wang\r\nli", 7, "li"},
      {"first line", "wang\r\nli", 1, "wang"},
      {"caret on the line end", "wang\r\nli", 4, "wang"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ItemAtPosition(row.text, row.caret), row.expected);
  }
}

TEST(SmallHelpers, AtSignAndSeparator) {
  EXPECT_TRUE(HasAtSign("a@b"));
  EXPECT_FALSE(HasAtSign("\x81\x40"));  // a GBK trail byte is not an "@"
  // An empty directory stays empty, as a separator alone would name the root. What is added is
  // "/", in spite of the function's name, and never a second one.
  EXPECT_EQ(AppendBackslash(""), "");
  EXPECT_EQ(AppendBackslash("/mail"), "/mail/");
  EXPECT_EQ(AppendBackslash("/mail/"), "/mail/");
}

// Equal names may be stored more than once, and the case of letters counts. FindValue gives the
// earliest pair; RemoveName takes out just that one, so the later "w2" shows up. Removing an
// unknown name changes nothing.
TEST(RuntimeAddress, ExactNamesFirstPairWins) {
  TRuntimeAddress names;
  names.Add("Wang", "w1");
  names.Add("Wang", "w2");
  names.Add("li", "l1");
  EXPECT_EQ(names.FindValue("Wang"), "w1");
  EXPECT_EQ(names.FindValue("wang"), "");
  names.RemoveName("Wang");
  EXPECT_EQ(names.FindValue("Wang"), "w2");
  names.RemoveName("absent");
  EXPECT_EQ(names.Count(), 2u);
  names.ClearPairs();
  EXPECT_EQ(names.Count(), 0u);
}

}  // namespace
}  // namespace kestrel
