/*
 * Checks how address fields are parsed, how addresses are formatted and how long header lines are
 * folded. Parsing is compared as ordered name and address pairs. Formatting is checked against
 * exact text and then parsed again, so writer and reader must agree on quoting and encoding.
 * Folding must lose nothing: the pieces joined give the line back.
 */
#include "message/mail_address.h"

#include <gtest/gtest.h>

#include "message/header_fold.h"

namespace kestrel {
namespace {

// The name as GB2312 bytes, two for each character; the Base64 text zfXO5Q== below decodes to the
// same four bytes.
const std::string kGbName = "\xCD\xF5\xCE\xE5";  // 王五

TEST(MailAddress, FieldsAreSplitAndParsedByTheRulesOfMail) {
  struct TRow {
    const char* name;
    std::string value;
    // In the order of the field; an address without a name has an empty one, and a field that
    // names nobody gives an empty list.
    std::vector<std::pair<std::string, std::string>> expected;  // name, address
  };
  const TRow rows[] = {
      {"bare address", "a@b", {{"", "a@b"}}},
      {"name and address", "Wang <w@x>", {{"Wang", "w@x"}}},
      {"a comma inside quotes stays in the name",
       "\"Wang, Wu\" <w@x>, li@y",
       {{"Wang, Wu", "w@x"}, {"", "li@y"}}},
      {"escaped quote in a quoted name", "\"say \\\"hi\\\"\" <h@x>", {{"say \"hi\"", "h@x"}}},
      {"comment of a bare address is its name", "a@b (Wang, Wu)", {{"Wang, Wu", "a@b"}}},
      {"a comma inside a comment does not split",
       "(x, y) a@b, c@d",
       {{"x, y", "a@b"}, {"", "c@d"}}},
      {"encoded words in the name are decoded", "=?GB2312?B?zfXO5Q==?= <w@x>", {{kGbName, "w@x"}}},
      {"raw 8-bit name", kGbName + " <w@x>", {{kGbName, "w@x"}}},
      {"group syntax keeps its members",
       "Friends: a@b, \"C, D\" <c@d>;",
       {{"", "a@b"}, {"C, D", "c@d"}}},
      {"an empty group names nobody", "undisclosed-recipients:;", {}},
      {"source route dropped", "<@relay.x:a@b>", {{"", "a@b"}}},
      {"empty items are left out", " , a@b,, ", {{"", "a@b"}}},
      {"blanks around the address go", "Wang < w@x >", {{"Wang", "w@x"}}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::pair<std::string, std::string>> got;
    for (const TMailAddress& a : ParseAddressField(row.value)) got.emplace_back(a.name, a.address);
    EXPECT_EQ(got, row.expected);
  }
}

TEST(MailAddress, FormattedItemsReadBackAlike) {
  struct TRow {
    TMailAddress address;
    std::string expected;
  };
  // Commas, dots, quotes and "=?" put a name in quotes, whereas a plain blank does not. A name of
  // GB bytes becomes an encoded word instead.
  const TRow rows[] = {
      {{"", "a@b"}, "a@b"},
      {{"a@b", "a@b"}, "a@b"},
      {{"Wang Wu", "w@x"}, "Wang Wu <w@x>"},
      {{"Wang, Wu", "w@x"}, "\"Wang, Wu\" <w@x>"},
      {{"Dr. Who", "w@x"}, "\"Dr. Who\" <w@x>"},
      {{"say \"hi\"", "w@x"}, "\"say \\\"hi\\\"\" <w@x>"},
      {{"a =?x?= b", "w@x"}, "\"a =?x?= b\" <w@x>"},
      {{kGbName, "w@x"}, "=?GB2312?Q?=CD=F5=CE=E5?= <w@x>"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.expected);
    const std::string text = FormatAddress(row.address, TOutgoingSet::kSystem);
    EXPECT_EQ(text, row.expected);
    const std::vector<TMailAddress> back = ParseAddressField(text);
    // ASSERT, since back[0] is read next and must exist.
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].address, row.address.address);
    // A name equal to its address is not written, so it reads back empty.
    EXPECT_EQ(back[0].name, row.address.name == row.address.address ? "" : row.address.name);
  }
}

TEST(HeaderFold, BreaksBeforeSpacesWithinTheWidth) {
  const std::string word(30, 'w');
  const std::vector<std::string> lines =
      FoldHeaderLine("Subject: " + word + " " + word + " " + word);
  // The first line holds 9 + 30 + 1 + 30 = 70 characters; the third word would make it 101. The
  // blank at the break moves to the start of the next line.
  EXPECT_EQ(lines, (std::vector<std::string>{"Subject: " + word + " " + word, " " + word}));
  std::string joined;
  for (const std::string& line : lines) joined += line;
  EXPECT_EQ(joined, "Subject: " + word + " " + word + " " + word);
  // A stretch without a space stays whole; the break comes at the first space after it.
  const std::string longWord(100, 'x');
  EXPECT_EQ(FoldHeaderLine("Subject: " + longWord + " y"),
            (std::vector<std::string>{"Subject: " + longWord, " y"}));
  // The blank after the colon is not used as a break, so this line stays whole.
  EXPECT_EQ(FoldHeaderLine("Subject: " + longWord),
            (std::vector<std::string>{"Subject: " + longWord}));
}

}  // namespace
}  // namespace kestrel
