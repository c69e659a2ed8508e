// Which rule files a received message: header lines x rules -> target mailbox, and the
// line that shows a rule.

#include "assistant/rule_match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assistant/mail_assistant.h"
#include "tests/assistant/rule_fixture.h"
#include "tests/support/temp_dir.h"
#include "text/text_bytes.h"

namespace kestrel {
namespace {

using test::Rule;

// Checks which mailbox a received message is filed in and how a rule is shown as text. Each filing
// row hands its rules to one TMailAssistant and asks FindTarget about its header lines: the first
// enabled rule whose conditions hold names the target. Other tests call Matches directly, on
// header lines, decoded fields and folded texts, and expect the same answers. Conditions are bytes
// in a GB character set, so headers are decoded and converted to it before comparing.
struct TFilingCase {
  const char* name;
  THeaderLines header;
  std::vector<TFilterRule> rules;
  std::string target;  // empty: the inbox
};

// Shared by the first rows of the table. Its four fields differ in their names, so a condition
// tested against the wrong field gives a wrong result.
const THeaderLines kMessage = {"From: Wang Wu <wang@example.cn>", "To: li@example.cn",
                               "Cc: zhao@example.cn", "Subject: Re: ABCdef"};

// Two-byte characters need care because a trail byte can have the value of a letter. The character
// 81 41 ends in the byte of "A", yet the conditions "a" and "AB" must not find it. For the same
// reason 81 61 in a condition does not match 81 41, while the plain "x" before it still matches
// "X".
const TFilingCase kFilingCases[] = {
    // Letter case and substrings
    {"subject condition in other letter case", kMessage, {Rule("", "", "", "abc", "A")}, "A"},
    {"condition found inside the value", kMessage, {Rule("WANG@", "", "", "", "A")}, "A"},
    {"condition not present", kMessage, {Rule("", "", "", "xyz", "A")}, ""},
    // Several conditions must all hold
    {"from and to both hold", kMessage, {Rule("wang", "li@", "", "", "A")}, "A"},
    {"from holds, to does not", kMessage, {Rule("wang", "zhao", "", "", "A")}, ""},
    {"cc condition", kMessage, {Rule("", "", "ZHAO", "", "A")}, "A"},
    // Rule order and enabling
    {"a disabled rule is skipped for the next",
     kMessage,
     {Rule("", "", "", "abc", "Off", false), Rule("", "", "", "def", "On")},
     "On"},
    {"the earlier of two matching rules wins",
     kMessage,
     {Rule("wang", "", "", "", "First"), Rule("", "", "", "abc", "Second")},
     "First"},
    {"a rule without conditions never matches", kMessage, {Rule("", "", "", "", "Any")}, ""},
    {"no rules", kMessage, {}, ""},
    // Missing fields and how fields are found
    {"a missing field is empty", {"From: a@b"}, {Rule("", "", "x", "", "A")}, ""},
    {"field names in any letter case", {"SUBJECT: Hello"}, {Rule("", "", "", "hello", "A")}, "A"},
    {"continuation lines joined",
     {"Subject: first", "  second part"},
     {Rule("", "", "", "first second", "A")},
     "A"},
    {"To does not match Reply-To", {"Reply-To: li@example.cn"}, {Rule("", "li@", "", "", "A")}, ""},
    // Encoded words are decoded before matching
    {"encoded subject",
     {"Subject: =?GB2312?B?1tDOxA==?= news"},
     {Rule("", "", "", "\xD6\xD0\xCE\xC4", "A")},
     "A"},
    {"raw UTF-8 subject is matched in the system set",
     {"Subject: \xE4\xB8\xAD\xE6\x96\x87"},
     {Rule("", "", "", "\xD6\xD0\xCE\xC4", "A")},
     "A"},
    {"encoded sender name",
     {"From: =?us-ascii?Q?Boss?= <b@x>"},
     {Rule("boss", "", "", "", "A")},
     "A"},
    // Two-byte characters: compared exactly, a trail byte is never a letter
    {"GB2312 condition matches exactly",
     {"Subject: \xB9\xA4\xD7\xF7 report"},
     {Rule("", "", "", "\xB9\xA4\xD7\xF7", "A")},
     "A"},
    {"GBK trail byte 'A' is not the letter a",
     {"Subject: \x81\x41\x81\x42"},
     {Rule("", "", "", "a", "A")},
     ""},
    {"GBK trail byte 'A' is not the letter A",
     {"Subject: \x81\x41\x81\x42"},
     {Rule("", "", "", "AB", "A")},
     ""},
    {"GBK character followed by an ASCII word",
     {"Subject: \x81\x41"
      "Abc"},
     {Rule("", "", "", "abc", "A")},
     "A"},
    {"two-byte characters are not folded",
     {"Subject: \xC4\xE3"},
     {Rule("", "", "", "\xC4\xC3", "A")},
     ""},
    {"a condition's GBK trail byte 'A' matches only itself",
     {"Subject: X\x81\x41"},
     {Rule("", "", "", "x\x81\x61", "Lower"), Rule("", "", "", "x\x81\x41", "Same")},
     "Same"},
};

TEST(RuleMatch, FindTargetFilesEachMessageByTheFirstMatchingRule) {
  test::TempDir dir;
  TMailAssistant assistant(dir.File("assist.dat"));
  for (const TFilingCase& c : kFilingCases) {
    SCOPED_TRACE(c.name);
    // Replaces the rules of the previous row, so rows do not influence each other although they
    // share the assistant.
    assistant.ReplaceRules(c.rules);
    EXPECT_EQ(assistant.FindTarget(c.header), c.target);
  }
}

TEST(RuleMatch, MatchesAgreesOnHeaderLinesAndDecodedFields) {
  const TFilterRule rule = Rule("wang", "", "", "abc", "A");
  EXPECT_TRUE(Matches(rule, kMessage));
  // RuleFieldsOf does the decoding ahead of the match, so one set of fields can be tested against
  // several rules.
  EXPECT_TRUE(Matches(rule, RuleFieldsOf(kMessage)));
  // Both conditions hold here; the rule fails because Matches itself looks at the enabled flag.
  EXPECT_FALSE(Matches(Rule("wang", "", "", "abc", "A", false), kMessage));
}

// The assistant folds conditions and fields once and then compares them exactly: over
// every short text of letters, a delimiter and lead bytes, that finds what a search
// ignoring the case of the unfolded texts finds.
TEST(RuleMatch, FoldedConditionsMatchAsACaseFreeSearchOfTheTexts) {
  // Both cases of one letter, a delimiter and two lead bytes. "@" and the letters are also
  // possible trail bytes, so the same byte appears in both roles depending on what stands before
  // it.
  const std::string alphabet = "aA@\x81\xB0";
  std::vector<std::string> texts{""};
  // The vector grows while it is walked, so the loop uses an index and reads the size anew. Texts
  // of five bytes are not extended, which leaves 1 + 5 + 25 + 125 + 625 + 3125 = 3906 texts.
  for (size_t i = 0; i < texts.size(); ++i) {
    if (texts[i].size() == 5) continue;
    for (char c : alphabet) texts.push_back(texts[i] + c);
  }
  for (const std::string& condition : texts) {
    // An empty condition is left out, because a rule without conditions matches nothing. Lengths
    // one to three give 155 conditions, so about 605,000 pairs are compared.
    if (condition.empty() || condition.size() > 3) continue;
    const TFoldedRule rule = FoldRule(Rule("", "", "", condition, "A"));
    for (const std::string& subject : texts) {
      // ASSERT stops at the first difference instead of printing thousands.
      ASSERT_EQ(Matches(rule, FoldFields({"", "", "", subject})),
                FindText(subject, condition, 0, /*ignoreCase=*/true) != kNotFound)
          << testing::PrintToString(condition) << " in " << testing::PrintToString(subject);
    }
  }
}

struct TDisplayCase {
  const char* name;
  TFilterRule rule;
  std::string text;
};

// Conditions that are empty get no label. Some literals are split before a letter such as "B",
// because a hex escape takes in every hex digit that follows it. The last row shows that user text
// is not used as a format string.
const TDisplayCase kDisplayCases[] = {
    {"cc only: three blanks before the target", Rule("", "", "x", "", "Work"),
     "\xC8\xE7\xB9\xFB \xB3\xAD\xCB\xCD: x;   "
     "\xD7\xAA\xD2\xC6\xB5\xBD\xD3\xCA\xCF\xE4\xA3\xBAWork"},
    {"all four, in the order from, to, cc, subject", Rule("f", "t", "c", "s", "B"),
     "\xC8\xE7\xB9\xFB \xB7\xA2\xBC\xFE\xC8\xCB: f; \xCA\xD5\xBC\xFE\xC8\xCB: t; \xB3\xAD\xCB\xCD: "
     "c; "
     "\xD6\xF7\xCC\xE2: s;   \xD7\xAA\xD2\xC6\xB5\xBD\xD3\xCA\xCF\xE4\xA3\xBA"
     "B"},
    {"a percent sign in a condition stays as written", Rule("", "", "", "50%s", "%d"),
     "\xC8\xE7\xB9\xFB \xD6\xF7\xCC\xE2: 50%s;   "
     "\xD7\xAA\xD2\xC6\xB5\xBD\xD3\xCA\xCF\xE4\xA3\xBA%d"},
};

TEST(RuleDisplay, ShowsEachConditionWithItsLabelAndTheTarget) {
  for (const TDisplayCase& c : kDisplayCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RuleDisplayText(c.rule), c.text);
  }
}

}  // namespace
}  // namespace kestrel
