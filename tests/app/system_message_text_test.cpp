/*
 * Exercises searching, decoding and exporting stored messages as text, against real mailbox files
 * in a temporary directory. The tests store a message, get its number back and pass that with the
 * mailbox path to the function under test. Searches compare against decoded text, fall back to the
 * stored bytes when decoding is refused, and count such messages instead of prompting. Decoding
 * for display and text export take a scripted prompt, through which a decoding failure is shown as
 * a warning.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/file_io.h"
#include "app/message_text_operations.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "store/idx_file.h"
#include "tests/message/msg_test_util.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/temp_dir.h"

namespace kestrel {
namespace {

using test::Crlf;

class MessageTextTest : public ::testing::Test {
 protected:
  int32_t Store(const std::string& text) { return test::StoreMessage(base_, text); }

  test::TempDir dir_;
  std::string base_ = dir_.File("in");
  test::ScriptedPrompt prompt_;
};

// The sender and subject are encoded words, so their readable forms are absent from the stored
// bytes: the Base64 name decodes to C3 FB D7 D6 and the underscore in the Q-encoded subject to a
// space.
const std::string kMessage = Crlf(
    "From: =?gb2312?B?w/vX1g==?= <wang@example.com>\nTo: Li <li@example.org>\n"
    "Subject: =?gb2312?Q?Hello_World?=\nDate: Mon, 21 Dec 1996 10:30:00 +0800\n"
    "Content-Type: text/plain\n\nfirst line\nsecond line Body\n");

struct TSearchCase {
  const char* name;
  std::string text;
  bool matchCase;
  bool headersOnly;
  bool found;
};

TEST_F(MessageTextTest, SearchTable) {
  int32_t number = Store(kMessage);
  const TSearchCase cases[] = {
      {"lower case finds the decoded subject ignoring case", "hello world", false, false, true},
      {"with matchCase it does not", "hello world", true, false, false},
      {"decoded sender", "\xC3\xFB\xD7\xD6", true, true, true},
      {"recipient", "li@example", true, true, true},
      {"body, ignoring case", "BODY", false, false, true},
      {"body with matchCase", "Body", true, false, true},
      {"headers only never looks at the body", "Body", true, true, false},
      {"absent text", "nowhere", false, false, false},
      {"empty text finds nothing", "", false, false, false},
  };
  for (const TSearchCase& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(SearchMessage(base_, number, row.text, row.matchCase, row.headersOnly), row.found);
  }
}

// The search decodes only messages whose text may differ from their raw body; each row
// is a message whose text shows (or hides) the needle only once decoded.
TEST_F(MessageTextTest, SearchSeesTheDecodedText) {
  struct Row {
    const char* name;
    std::string message;
    std::string text;
    bool found;
  };
  const std::string kGbZhong = "\xD6\xD0";  // "中"
  const std::string mixed = "Content-Type: multipart/mixed; boundary=b\n\n";
  // All rows are searched ignoring case and with the body included. In the escape row =65 is the
  // letter e, giving needle; in the HZ row the bytes 56 50 between the shift marks gain their high
  // bits and become D6 D0. In the last row the second byte, 41, equals an ASCII A, so a search
  // that folded case byte by byte would wrongly find it.
  const Row rows[] = {
      // Found only in the decoded text
      {"Base64 body", "Mime-Version: 1.0\nContent-Transfer-Encoding: base64\n\nbmVlZGxl\n",
       "NEEDLE", true},
      {"quoted-printable escape",
       "Mime-Version: 1.0\nContent-Transfer-Encoding: Quoted-Printable\n\nne=65dle\n", "needle",
       true},
      {"undeclared UTF-8", "Mime-Version: 1.0\n\n\xE4\xB8\xAD\n", kGbZhong, true},
      {"declared Big5", "Content-Type: text/plain; charset=big5\n\n\xA4\xA4\n", kGbZhong, true},
      {"7-bit ISO-2022-JP", "Content-Type: text/plain; charset=iso-2022-jp\n\n\x1B$B$\"\x1B(B\n",
       "\xA4\xA2", true},
      {"HTML only", "Content-Type: text/html\n\n<b>nee</b>dle &amp; more\n", "needle & more", true},
      {"HZ text", "Content-Type: text/plain; charset=HZ-GB-2312\n\nab~{VP~}\n", kGbZhong, true},
      {"embedded message summary",
       mixed + "--b\nContent-Type: message/rfc822\n\nSubject: in\n\ntext\n--b--\n", "Subject: in",
       true},
      {"folded subject", "Subject: first\n second\n\nbody\n", "first second", true},
      {"gb2312 body as stored", "Content-Type: text/plain; charset=gb2312\n\nab" + kGbZhong + "\n",
       kGbZhong, true},
      // In the raw message but not in the text
      {"a field that is not searched", "X-Note: needle\n\nbody\n", "needle", false},
      {"the preamble", mixed + "needle\n--b\n\nbody\n--b--\n", "needle", false},
      {"an unencoded attachment",
       mixed + "--b\n\nbody\n--b\nContent-Type: application/octet-stream; "
               "name=a.bin\n\nneedle\n--b--\n",
       "needle", false},
      {"a GBK trail byte is no letter", "Content-Type: text/plain; charset=gbk\n\n\x81\x41\n", "a",
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const int32_t number = Store(Crlf("From: s@x.test\n" + row.message));
    EXPECT_EQ(SearchMessage(base_, number, row.text, false, false), row.found);
  }
}

TEST_F(MessageTextTest, LargeBodiesAreSearchedInEitherCase) {
  std::string body(64000, 'x');
  // The body is added after Crlf and has no line break before the needle, which therefore starts
  // 64000 bytes into one long line.
  int32_t number = Store(Crlf("Subject: big\n\n") + body + "needle\r\n");
  EXPECT_TRUE(SearchMessage(base_, number, "NEEDLE", false, false));
  EXPECT_TRUE(SearchMessage(base_, number, "needle", true, false));
}

TEST_F(MessageTextTest, SearchOverManyMessagesReadsTheIndexOnce) {
  std::vector<int32_t> numbers;
  for (int i = 0; i < 20; ++i)
    numbers.push_back(Store(Crlf("Subject: m" + std::to_string(i) + "\n\nbody\n")));
  TMailBox box(base_);
  box.DeleteMessage(numbers[3]);
  // One search object serves every lookup below, and it is made after the deletion so that it
  // meets the mailbox with m3 already gone.
  TMessageSearch search(base_);
  int found = 0;
  for (int32_t n : numbers) found += search.Matches(n, "M1", false, true) ? 1 : 0;
  EXPECT_EQ(found, 11);                                         // m1, m10..m19
  EXPECT_FALSE(search.Matches(numbers[3], "m3", false, true));  // deleted
  EXPECT_FALSE(search.Matches(9999, "m", false, true));         // absent
}

// Messages the decoder refuses, whole or inside: each is searched in its stored bytes, asks
// nothing (a search has no prompt to ask) and is counted once decoding it was tried.
const std::string kMixed = "Content-Type: multipart/mixed; boundary=b\n\n";
// The outer multipart is well formed; it is the message embedded in its second part that declares
// multipart without naming a boundary, so the refusal comes from the inner level.
std::string RefusedInside(const std::string& body) {
  return kMixed +
         "--b\n\nbody\n--b\nContent-Type: message/rfc822\n\n"
         "Content-Type: multipart/mixed\n\n" +
         body + "\n--b--\n";
}

TEST_F(MessageTextTest, AMessageTheDecoderRefusesIsSearchedAsStored) {
  const struct {
    const char* name;
    std::string message;
  } rows[] = {
      {"multipart without a boundary", "Content-Type: multipart/mixed\n\nthe Needle\n"},
      {"multipart/partial", "Content-Type: message/partial; id=\"p1\"; number=1\n\nNeedle\n"},
      {"a message inside without a boundary", RefusedInside("Needle")},
      {"one too large to be read whole, the text on the last line of the part refused",
       RefusedInside([] {
         std::string lines;
         // Each line is 71 characters before Crlf adds its carriage return, so the needle lies
         // behind more than 1.4 million bytes.
         for (int i = 0; i < 20000; ++i) lines += std::string(70, 'x') + "\n";
         return lines + "Needle";
       }())},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const int32_t number = Store(Crlf("From: s@x.test\n" + row.message));
    TMessageSearch search(base_);
    EXPECT_TRUE(search.Matches(number, "needle", false, false));
    EXPECT_EQ(search.Undecodable(), 1u);
    // The stored word is Needle, so falling back to the stored bytes still honours matchCase. The
    // headers-only call finds nothing because the word is in the body.
    EXPECT_FALSE(SearchMessage(base_, number, "needle", true, false));
    EXPECT_FALSE(SearchMessage(base_, number, "nowhere", false, false));
    EXPECT_FALSE(SearchMessage(base_, number, "needle", false, true));  // headers only
  }
}

TEST_F(MessageTextTest, FindFirstStopsAtTheFirstHitAndCountsTheRefusedOnTheWay) {
  const int32_t plain = Store(Crlf("Subject: plain\n\nnothing here\n"));
  const int32_t refused = Store(Crlf(RefusedInside("nothing")));
  const int32_t refusedHit = Store(Crlf("Content-Type: multipart/mixed\n\nneedle\n"));
  const int32_t plainHit = Store(Crlf("Subject: plain\n\nneedle\n"));
  const TFindQuery query{"NEEDLE", false, false};
  // The hit is a position in the given list, not a message number: 999 names no message, yet it
  // takes up index 1, so refusedHit is at 3. That message is counted as undecodable along with
  // refused before it, while plainHit comes too late to be the hit.
  const TFindOutcome found = FindFirst(base_, {plain, 999, refused, refusedHit, plainHit}, query);
  EXPECT_EQ(found.hit, std::optional<size_t>(3));
  EXPECT_EQ(found.undecodable, 2u);
  // The same refused message listed twice counts twice, since the count is per attempt and not per
  // distinct message.
  const TFindOutcome none = FindFirst(base_, {refused, plain, refused}, query);
  EXPECT_EQ(none.hit, std::nullopt);
  EXPECT_EQ(none.undecodable, 2u);
  EXPECT_EQ(FindFirst(base_, {plainHit}, {"", false, false}).hit, std::nullopt);
  EXPECT_EQ(UndecodableNote(0), "");
  EXPECT_EQ(UndecodableNote(2), LoadFormat(text::kStatusSearchedUndecodable, {int64_t{2}}));
}

TEST_F(MessageTextTest, DecodeFailureIsShownAndTheDecoderReturned) {
  int32_t number = Store(Crlf("Subject: s\nContent-Type: multipart/mixed\n\nx\n"));
  // Queued before the call because DecodeMessage itself raises the warning. The decoder comes back
  // all the same, with both header fields readable.
  prompt_.Expect();
  std::unique_ptr<TMsgDecode> decoder = DecodeMessage(base_, number, prompt_);
  ASSERT_EQ(prompt_.asked().size(), 1u);
  EXPECT_EQ(prompt_.asked()[0].kind, TMsgKind::kWarning);
  EXPECT_EQ(prompt_.asked()[0].text, LoadText(text::kErrorNoBoundary));
  EXPECT_EQ(decoder->Headers().size(), 2u);
}

TEST_F(MessageTextTest, DeletedMessageIsRefused) {
  int32_t number = Store(kMessage);
  TMailBox(base_).DeleteMessage(number);
  try {
    DecodeMessage(base_, number, prompt_);
    // Without this the test would pass when nothing is thrown.
    ADD_FAILURE() << "no failure";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), std::string(LoadText(text::kErrorMessageDeleted)));
  }
}

TEST_F(MessageTextTest, HeaderLinesAsStored) {
  int32_t number = Store(Crlf("Subject: a\n  folded\nTo: " + std::string(300, 't') + "\n\nbody\n"));
  TMailBox box(base_);
  // The old entry shows that the list is replaced and not appended to. Folded lines stay separate
  // with their leading blanks, and the 304-character line comes back uncut.
  std::vector<std::string> lines{"stale"};
  ReadHeaderLines(box, number, lines);
  EXPECT_EQ(lines,
            (std::vector<std::string>{"Subject: a", "  folded", "To: " + std::string(300, 't')}));
}

TEST_F(MessageTextTest, MessageAsTextAndSavingIt) {
  int32_t first = Store(kMessage);
  int32_t second = Store(Crlf("Subject: other\n\nnot this one\n"));
  std::vector<std::string> lines;
  MessageAsText(base_, first, lines, prompt_);
  std::vector<std::string> expected = {
      std::string(LoadText(text::kLabelSender)) + ": \xC3\xFB\xD7\xD6 <wang@example.com>",
      std::string(LoadText(text::kLabelRecipient)) + ": Li <li@example.org>",
      std::string(LoadText(text::kLabelSubject)) + ": Hello World",
      std::string(LoadText(text::kLabelDate)) + ": 1996-12-21 10:30:00",
      "",
      "first line",
      "second line Body"};
  EXPECT_EQ(lines, expected);

  std::string file = dir_.File("saved.txt");
  // Two numbers are passed, but the expected bytes are those of the first message alone. With an
  // empty list no file is created at all.
  SaveMessageAsText(base_, {first, second}, file, prompt_);
  std::string bytes;
  for (const std::string& line : expected) bytes += line + "\r\n";
  EXPECT_EQ(dir_.Read("saved.txt"), bytes);
  SaveMessageAsText(base_, {}, dir_.File("none.txt"), prompt_);
  EXPECT_FALSE(FileExists(dir_.File("none.txt")));
}

TEST_F(MessageTextTest, MessageWithoutDateHasAnEmptyDateLine) {
  int32_t number = Store(Crlf("Subject: s\n\nb\n"));
  std::vector<std::string> lines;
  MessageAsText(base_, number, lines, prompt_);
  // The four label lines keep their places even though this message has no sender, recipient or
  // date, which is why the date is still at index 3. Its line ends in a colon and a blank.
  EXPECT_EQ(lines[3], std::string(LoadText(text::kLabelDate)) + ": ");
}

}  // namespace
}  // namespace kestrel
