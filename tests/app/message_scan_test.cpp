/*
 * Checks the fast look at a message's raw bytes that spares the full decoding search. FindBytes is
 * the byte search, BodyNeedsDecoding tells whether a body's raw bytes can stand for its text, and
 * TMessagePrefilter uses the raw message to rule out ones that can't hold a word. The prefilter's
 * table is also run through MessageMatches, the decoding search, because a wrong "no" would lose a
 * hit, while a needless "yes" costs just time.
 */
#include "app/message_scan.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/message_text_operations.h"
#include "settings/pump.h"
#include "tests/message/msg_test_util.h"

namespace kestrel {
namespace {

constexpr size_t kNone = std::string_view::npos;

TEST(FindBytes, Table) {
  struct Row {
    const char* name;
    std::string haystack;
    std::string needle;
    bool ignoreCase;
    size_t expected;
  };
  // The first match has to win, whichever case it is in: "xAbyaB" holds "Ab" at 1 and "aB" at 4,
  // and the answer is 1. A failed candidate must not swallow the next: in "zz-A-Ab" the "-" at 2
  // is followed by "A-", so the match is the one at 4, and in "aaab" the try at 0 fails and the
  // one at 1 succeeds.
  const Row rows[] = {
      {"either case", "abcXYZ", "xyz", true, 3},
      {"exact case", "abcXYZ", "xyz", false, kNone},
      {"a byte that is not a letter anchors the search", "zz-A-Ab", "-ab", true, 4},
      {"candidates that overlap", "aaab", "AAB", true, 1},
      {"the first letter in both cases", "xAbyaB", "ab", true, 1},
      {"at the very end", "abc", "C", true, 2},
      {"longer than the haystack", "ab", "abc", true, kNone},
      {"empty needle", "ab", "", true, 0},
      // Bytes, not characters: a GBK trail byte matches (a hit is confirmed afterwards)
      {"inside a two-byte character", "\x81\x41", "a", true, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(FindBytes(row.haystack, row.needle, row.ignoreCase), row.expected);
  }
}

TEST(BodyNeedsDecoding, Table) {
  struct Row {
    const char* name;
    std::string message;
    bool needed;
  };
  // Being 7-bit is not enough to skip decoding: Base64, HTML, UTF-7 and HZ spans are all plain
  // ASCII bytes whose text differs from what is stored. 8-bit bytes pass just where the text
  // itself is declared in the system set; undeclared, in another set, or inside a multipart they
  // need decoding.
  const Row rows[] = {
      {"plain 7-bit text", "Subject: s\r\n\r\nbody\r\n", false},
      {"8-bit text in the system set",
       "Content-Type: text/plain; charset=GB2312\r\n\r\n\xD6\xD0\r\n", false},
      {"7-bit text in a set that keeps ASCII",
       "Content-Type: text/plain; charset=utf-8\r\n\r\nab\r\n", false},
      {"multipart of 7-bit parts",
       "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\nx\r\n--b--\r\n", false},
      {"Base64 part", "Content-Transfer-Encoding: base64\r\n\r\nYQ==\r\n", true},
      {"quoted-printable on a folded line",
       "Content-Transfer-Encoding:\r\n quoted-printable\r\n\r\nx\r\n", true},
      {"HTML", "Content-Type: Text/HTML\r\n\r\n<b>x</b>\r\n", true},
      {"embedded message", "Content-Type: message/rfc822\r\n\r\nSubject: in\r\n\r\nx\r\n", true},
      {"8-bit text in another set", "Content-Type: text/plain; charset=big5\r\n\r\n\xA4\xA4\r\n",
       true},
      {"undeclared 8-bit text", "Subject: s\r\n\r\n\xE4\xB8\xAD\r\n", true},
      {"8-bit text in a multipart",
       "Content-Type: multipart/mixed; boundary=b; charset=gb2312\r\n\r\n\xD6\xD0\r\n", true},
      {"a set whose 7-bit bytes are converted",
       "Content-Type: text/plain; charset=UTF-7\r\n\r\n+AGE-\r\n", true},
      {"HZ spans", "Subject: s\r\n\r\nab~{VP~}\r\n", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The second argument is where the body starts, past the four bytes of the blank line: in the
    // first row the line end is found at 10 and the body begins at 14. Every row therefore needs
    // an empty line after its header.
    EXPECT_EQ(BodyNeedsDecoding(row.message, row.message.find("\r\n\r\n") + 4), row.needed);
  }
}

// The raw-byte look may rule a message out only where the decoding search finds nothing:
// each row is checked against the search itself, and says whether the look alone tells.
TEST(MessagePrefilter, NeverRulesOutWhatTheSearchFinds) {
  struct Row {
    const char* name;
    std::string message;
    // True means no more than "search it", so a row may say true although the search finds
    // nothing. False is the binding answer: the message is skipped.
    bool mayHold;
  };
  // Ends with the blank line, so a row appends nothing but its body.
  const std::string qp =
      "Content-Type: text/plain; charset=gb2312\nContent-Transfer-Encoding: "
      "quoted-printable\n\n";
  // The letter that matters in "needle" is the "l", which quoted-printable may also write as =6C,
  // =6c or, for the capital, =4C; each form has to count as present. Soft line breaks are joined
  // before comparing: "nee=" and "dl" give "needl", which has the "l" but lacks the last "e", so
  // that row is ruled out.
  const Row rows[] = {
      {"in the body as stored", "Subject: s\n\nthe NEEDLE\n", true},
      {"in the sender's name", "From: Needle <a@b.test>\n\nx\n", true},
      {"in a folded subject", "Subject: x\n needle\n\nx\n", true},
      {"in a Base64 word", "Subject: =?gb2312?B?bmVlZGxl?=\n\nx\n", true},
      {"across two adjacent words on a fold",
       "Subject: =?us-ascii?Q?ne?=\n =?us-ascii?q?e=64le?=\n\nx\n", true},
      {"a word in a set that does not keep ASCII",
       "Subject: =?utf-16be?B?AG4AZQBlAGQAbABl?=\n\nx\n", true},
      {"8-bit text in a field", "Subject: \xD6\xD0 needle\n\nx\n", true},
      {"a quoted-printable escape of either case", qp + "nee=64=6Ce\n", true},
      {"an escape of the rarest letter in upper case", qp + "need=4Ce\n", true},
      {"an escape of the rarest letter in lower-case digits", qp + "need=6ce\n", true},
      {"a soft line break with blanks after it", qp + "nee= \t\ndle\n", true},
      {"quoted-printable that is not decoded without MIME",
       "Content-Transfer-Encoding: quoted-printable\n\nneedle=\n\n", true},
      {"a Base64 body", "Content-Transfer-Encoding: base64\n\nbmVlZGxl\n", true},
      {"HTML", "Content-Type: text/html\n\nnee<b></b>dle\n", true},
      {"a multipart body", "Content-Type: multipart/mixed; boundary=b\n\n--b\n\nneedle\n--b--\n",
       true},
      {"quoted-printable in a set that does not keep ASCII",
       "Content-Type: text/plain; charset=utf-7\nContent-Transfer-Encoding: quoted-printable\n\n"
       "+AG4AZQBlAGQAbABl-\n",
       true},
      // Ruled out on the raw bytes
      // where a message the decoder refuses is searched
      {"in a field that is not searched", "X-Note: needle\nSubject: s\n\nx\n", true},
      {"Chinese words and a quoted-printable body without it",
       "From: =?GB2312?B?1tDOxA==?= <a@b.test>\nSubject: =?gb2312?Q?=D6=D0?=\n"
       "Content-Transfer-Encoding: quoted-printable\n\n=D6=D0=CE=C4 nee=\ndl\n",
       false},
      {"a plain body without it", "Subject: needl\n\nneedl e\n", false},
      {"a quoted-printable body without its rarest letter", qp + "=D6=D0 need=\ne\n", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The rows are written with bare line feeds; stored mail ends its lines with CR LF, and both
    // looks get the same converted bytes.
    const std::string raw = test::Crlf(row.message);
    // Made anew for each row, so no result can depend on the message before it.
    TMessagePrefilter prefilter("needle");
    const bool mayHold = prefilter.MayHold(raw);
    EXPECT_EQ(mayHold, row.mayHold);
    // Checked in one direction: a hit requires mayHold, but mayHold without a hit is allowed.
    if (MessageMatches(std::make_unique<TMemoryStream>(raw), "needle", false, false,
                       TNullPump::Instance())
            .found) {
      EXPECT_TRUE(mayHold) << "ruled out a message that the search finds";
    }
  }
  // Tells for which words the raw look may be used at all. Punctuation is fine, but a blank can be
  // stored as the fold of a header line, and Chinese characters have different bytes in different
  // sets, so raw bytes can't rule such words out. An empty word is turned away too.
  EXPECT_TRUE(PrefilterApplies("a-b.c"));
  EXPECT_FALSE(PrefilterApplies("a b"));
  EXPECT_FALSE(PrefilterApplies("\xD6\xD0"));
  EXPECT_FALSE(PrefilterApplies(""));
}

}  // namespace
}  // namespace kestrel
