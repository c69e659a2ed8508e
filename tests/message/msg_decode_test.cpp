/*
 * Feeds literal mail messages to the decoder through an in-memory stream and compares the display
 * text, the attachment names and the saved bytes with expected values. The messages are mostly
 * written with bare line feeds and passed through Crlf, so a literal's "\n" stands for CR LF in
 * the mail. One table drives the ordinary cases, a second the failures, and separate tests cover
 * box offsets, nesting limits, embedded messages, memory use and saving. The tests share one order
 * of calls: build the stream, put a decoder on a range of it, call Decode, and then read Text and
 * Attachments or save by index.
 */
#include "message/msg_decode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/file_io.h"

#include "message/msg_sections.h"
#include "store/stream.h"
#include "tests/message/msg_test_util.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/temp_dir.h"

namespace kestrel {
namespace {

using test::Crlf;

// The cast makes the size signed, so it can be compared with int64_t products without mixing
// signed and unsigned values.
int64_t FileSize(const std::string& path) {
  return static_cast<int64_t>(std::filesystem::file_size(path));
}

// A full UU data line (45 bytes) and its bytes.
const std::string kUuLine = "M04)#1$5&1TA)2DM,34Y/4%%24U155E=865I;7%U>7V!A8F-D969G:&EJ:VQM";
// Returns the bytes 65 to 109, 'A' to 'm', that kUuLine encodes. In that line 'M' is the count, 77
// - 32 = 45, and 60 characters follow, four for every three bytes. Its first group "04)#" has the
// values 16, 20, 9 and 3, which pack into 65, 66 and 67. A change to either constant needs the
// same change in the other.
std::string UuBytes() {
  std::string bytes;
  for (int c = 65; c < 65 + 45; ++c) bytes += static_cast<char>(c);
  return bytes;
}

// One message with what Decode must make of it. An empty string among the attachments means a part
// that is listed without a name, while an empty list means that nothing is listed at all.
struct TDecodeCase {
  const char* name;
  std::string message;
  std::string text;                      // the expected display text
  std::vector<std::string> attachments;  // expected names, in order
};

// Puts a multipart header and a preamble in front of the given parts, which therefore have to use
// "--b1" as their delimiter. The caller also writes the closing "--b1--", so a row can leave it
// out or damage it. The preamble must not show up in the text of a message that decodes.
std::string Mixed(std::string_view parts) {
  return Crlf("Content-Type: multipart/mixed; boundary=\"b1\"\n\npreamble\n") + Crlf(parts);
}

// Builds the table once, on the first call, and hands out a reference to it. Rows that use kUuLine
// or long runs of one character are put together at run time, which is why the fields are strings.
const std::vector<TDecodeCase>& DecodeCases() {
  // Some rows turn on a detail. "YWJjZG" and "Vm" hold six and two characters, so a Base64 group
  // of four crosses the line break. "--b1-- " with a blank at its end acts as an ordinary
  // delimiter and opens another part. In "#>'EZ" the '#' counts 35 - 32 = 3 bytes and the four
  // characters after it give "xyz"; "#>'" claims three bytes but has two characters, so its whole
  // block stays text.
  static const std::vector<TDecodeCase> cases = {
      // Single parts
      {"gb2312 text, raw bytes with its final line break",
       Crlf("Content-Type: text/plain; charset=gb2312\n\n\xD6\xD0\xCE\xC4\n"),
       Crlf("\xD6\xD0\xCE\xC4\n"),
       {}},
      {"Base64 text whose lines are not multiples of four",
       Crlf("Content-Type: text/plain\nContent-Transfer-Encoding: base64\n\nYWJjZG\nVm\n"),
       "abcdef",
       {}},
      {"quoted-printable soft break followed by blanks",
       Crlf("Content-Type: text/plain\nContent-Transfer-Encoding: quoted-printable\n\nab=  \ncd\n"),
       Crlf("abcd\n"),
       {}},
      {"quoted-printable text",
       Crlf("Content-Type: text/plain\nContent-Transfer-Encoding: "
            "quoted-printable\n\n\nab=\ncd=3D\n\n"),
       Crlf("abcd=\n"),
       {}},
      {"utf-8 text converted to the system set",
       Crlf("Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: "
            "base64\n\n5Lit5paH\n"),
       "\xD6\xD0\xCE\xC4",
       {}},
      {"undeclared UTF-8 is recognised",
       Crlf("Mime-Version: 1.0\n\n\xE4\xB8\xAD\n"),
       Crlf("\xD6\xD0\n"),
       {}},
      {"us-ascii label on GB text keeps the bytes",
       Crlf("Content-Type: text/plain; charset=us-ascii\n\n\xD6\xD0\n"),
       Crlf("\xD6\xD0\n"),
       {}},
      {"HZ charset is HZ-decoded",
       Crlf("Content-Type: text/plain; charset=HZ-GB-2312\n\nab~{VP~}\n"),
       Crlf("ab\xD6\xD0\n"),
       {}},
      {"hz in lower case is shown raw",
       Crlf("Content-Type: text/plain; charset=hz-gb-2312\n\nab~{VP~}\n"),
       Crlf("ab~{VP~}\n"),
       {}},
      // Multiparts
      {"text and a Base64 zip",
       Mixed("--b1\n\nhello\n--b1\nContent-Type: application/octet-stream; name=\"a.zip\"\n"
             "Content-Transfer-Encoding: base64\n\nUEsDBCB6aXAgZGF0YQ==\n--b1--\nepilogue\n"),
       Crlf("hello\n"),
       {"a.zip"}},
      {"closing delimiter with trailing blanks does not close",
       Mixed("--b1\n\nA\n--b1-- \n\nafter\n"),
       Crlf("A\nafter\n"),
       {}},
      {"no closing delimiter ends at the end",
       Mixed("--b1\n\none\n--b1\n\ntwo\n"),
       Crlf("one\ntwo\n"),
       {}},
      {"delimiter inside a line is text",
       Mixed("--b1\n\nsee --b1 and x--b1--\n--b1--\n"),
       Crlf("see --b1 and x--b1--\n"),
       {}},
      {"delimiter right after the delimiter line: an empty part",
       Mixed("--b1\n--b1\n\nsecond\n--b1--\n"),
       Crlf("second\n"),
       {}},
      {"no delimiter at all shows the body",
       Crlf("Content-Type: multipart/mixed; boundary=zz\n\nonly text\n"),
       Crlf("only text\n"),
       {}},
      {"delimiter after a line longer than the search window",
       Mixed("--b1\n\n" + std::string(10000, 'x') +
             "\n--b1\nContent-Type: text/plain; name=n.txt\n\nN\n--b1--\n"),
       Crlf(std::string(10000, 'x') + "\n"),
       {"n.txt"}},
      {"boundary on a folded line that holds a colon",
       Crlf("Content-Type: multipart/mixed;\n "
            "boundary=\"Mon_23:07:49\"\n\n--Mon_23:07:49\n\nT\n--Mon_23:07:49--\n"),
       Crlf("T\n"),
       {}},
      {"part with headers only",
       Mixed("--b1\nContent-Type: text/plain\n--b1\n\nB\n--b1--\n"),
       Crlf("B\n"),
       {}},
      // Binary parts are attachments
      {"unnamed gif is an attachment, not text",
       Mixed("--b1\nContent-Type: image/gif\nContent-Transfer-Encoding: "
             "base64\n\nR0lGODlhAQA=\n--b1--\n"),
       "",
       {""}},
      {"unnamed application part is an attachment with no name",
       Mixed("--b1\nContent-Type: application/x-zip\nContent-Transfer-Encoding: "
             "base64\n\nUEsDBCB6aXAgZGF0YQ==\n--b1--\n"),
       "",
       {""}},
      {"x-uuencode transfer encoding is a UU block",
       Mixed(
           "--b1\nContent-Type: text/plain; name=u.txt\nContent-Transfer-Encoding: x-uuencode\n\n\n"
           "begin 600 u.txt\n" +
           kUuLine + "\n`\nend\n--b1--\n"),
       "",
       {"u.txt"}},
      // HTML
      {"html only: listed as unknown.htm, words shown",
       Crlf("Content-Type: text/html\n\n<p>Hi &amp; bye</p>\n"),
       Crlf("Hi & bye\n"),
       {"unknown.htm"}},
      {"Text/HTML in any case is rendered",
       Crlf("Content-Type: Text/HTML\n\n<p>Hi</p>\n"),
       Crlf("Hi\n"),
       {"unknown.htm"}},
      {"named html gets .htm, text part wins",
       Mixed("--b1\n\nplain\n--b1\nContent-Type: text/html; "
             "name=\"page.html\"\n\n<b>x</b>\n--b1--\n"),
       Crlf("plain\n"),
       {"page.htm"}},
      // Attachment names
      {"filename wins over name",
       Mixed("--b1\nContent-Type: text/plain; name=\"n.txt\"\nContent-Disposition: attachment; "
             "filename=\"f.txt\"\n\nx\n--b1--\n"),
       "",
       {"f.txt"}},
      {"inline text part with a file name is shown and listed",
       Mixed("--b1\n\nbody\n--b1\nContent-Type: text/plain; name=\"n.txt\"\n"
             "Content-Disposition: inline; filename=\"n.txt\"\n\nnote\n--b1--\n"),
       Crlf("body\nnote\n"),
       {"n.txt"}},
      {"inline image is only listed",
       Mixed("--b1\nContent-Type: image/gif; name=i.gif\nContent-Disposition: inline\n"
             "Content-Transfer-Encoding: base64\n\nR0lGODlhAQA=\n--b1--\n"),
       "",
       {"i.gif"}},
      {"RFC 2231 name in UTF-8",
       Mixed("--b1\nContent-Type: application/octet-stream\nContent-Disposition: attachment;"
             " filename*=UTF-8''%E4%B8%AD%E6%96%87.txt\n\nx\n--b1--\n"),
       "",
       {"\xD6\xD0\xCE\xC4.txt"}},
      {"encoded word name in GB2312",
       Mixed("--b1\nContent-Type: application/octet-stream; "
             "name=\"=?gb2312?B?w/vX1i50eHQ=?=\"\n\nx\n--b1--\n"),
       "",
       {"\xC3\xFB\xD7\xD6.txt"}},
      {"long name is not cut",
       Mixed("--b1\nContent-Type: application/octet-stream; name=\"" + std::string(300, 'n') +
             ".bin\"\n\nx\n--b1--\n"),
       "",
       {std::string(300, 'n') + ".bin"}},
      // Mail without MIME
      {"UU block between text",
       Crlf("Subject: uu\n\nbefore\nbegin 644 a.txt\n" + kUuLine + "\n`\nend\nafter\n"),
       Crlf("before\nafter\n"),
       {"a.txt"}},
      {"UU block of a file under 45 bytes",
       Crlf("Subject: uu\n\nbefore\nbegin 644 a.txt\n#>'EZ\n`\nend\n"),
       Crlf("before\n"),
       {"a.txt"}},
      {"UU data line that contradicts its count is text",
       Crlf("Subject: uu\n\nbefore\nbegin 644 a.txt\n#>'\n`\nend\n"),
       Crlf("before\nbegin 644 a.txt\n#>'\n`\nend\n"),
       {}},
      {"begin as the first body line",
       Crlf("Subject: uu\n\nbegin 644 a.txt\n" + kUuLine + "\n`\nend\n"),
       "",
       {"a.txt"}},
      {"UU block inside a MIME text part",
       Crlf("Content-Type: text/plain\n\ntext\nbegin 600 m.bin\n" + kUuLine + "\n`\nend\n"),
       Crlf("text\n"),
       {"m.bin"}},
      {"Mime-Version with X-Spry-Attachment is plain",
       Crlf("Mime-Version: 1.0\nX-Spry-Attachment: yes\n\nx\nbegin 644 s.bin\n" + kUuLine +
            "\nend\n"),
       Crlf("x\n"),
       {"s.bin"}},
      {"header without a body", Crlf("Subject: only\n"), "", {}},
      {"empty message", "", "", {}},
  };
  return cases;
}

// Each row gets its own stream and decoder, so no state passes between rows. The checks are
// non-fatal: a failing row is reported under its name and the remaining rows still run.
TEST(MsgDecode, EdgeCases) {
  for (const TDecodeCase& row : DecodeCases()) {
    SCOPED_TRACE(row.name);
    TMemoryStream source(row.message);
    TMsgDecode decoder(source, 0, source.Size());
    decoder.Decode();
    EXPECT_EQ(decoder.Text(), row.text);
    std::vector<std::string> names;
    // Copying the names into a vector lets one comparison check their number, order and spelling
    // together.
    for (const TMsgAttachment& a : decoder.Attachments()) names.push_back(a.Name);
    EXPECT_EQ(names, row.attachments);
  }
}

// The text around the message must not leak into the result. Saving after Decode also shows that
// the place remembered for the attachment still fits the whole stream and not just the message's
// own range.
TEST(MsgDecode, MessageInsideABoxFile) {
  // Offsets are those of the source stream: a message after others decodes the same.
  std::string message = Mixed(
      "--b1\n\nhello\n--b1\nContent-Type: application/octet-stream; name=\"a.zip\"\n"
      "Content-Transfer-Encoding: base64\n\nUEsDBCB6aXAgZGF0YQ==\n--b1--\n");
  std::string box = "junk before\r\n" + message + "junk after";
  TMemoryStream source(box);
  // "junk before" has 11 characters and its CR LF two more, so the message starts at offset 13.
  // The length stops the range right before "junk after", which follows without a line break of
  // its own.
  TMsgDecode decoder(source, 13, static_cast<int64_t>(message.size()));
  decoder.Decode();
  EXPECT_TRUE(decoder.IsMime());
  EXPECT_EQ(decoder.Text(), "hello\r\n");
  // A fatal check, because the save below needs an attachment at index 0.
  ASSERT_EQ(decoder.Attachments().size(), 1u);
  test::TempDir dir;
  decoder.SaveAttachFile(0, dir.File("a.zip"));
  EXPECT_EQ(dir.Read("a.zip"), std::string("PK\x03\x04 zip data"));
}

// One message whose decoding must throw, with the exact error text and the body that Text must
// still return afterwards.
struct TFailureCase {
  const char* name;
  std::string message;
  std::string error;
  std::string text;  // the body shown all the same
};

// A failed Decode leaves the decoder usable: Text returns the body undecoded. In the nested case
// that is the outer body from the preamble on, delimiters included. The declared character set
// still applies, so the UTF-8 bytes of the partial message come back as the GB bytes D6 D0.
TEST(MsgDecode, FailuresNameTheFault) {
  const TFailureCase cases[] = {
      {"multipart without boundary", Crlf("Content-Type: multipart/mixed\n\nx\n"),
       std::string(LoadText(text::kErrorNoBoundary)), Crlf("x\n")},
      {"nested multipart with empty boundary",
       Mixed("--b1\nContent-Type: multipart/alternative; boundary=\"\"\n\nx\n--b1--\n"),
       std::string(LoadText(text::kErrorNoBoundary)),
       Crlf("preamble\n--b1\nContent-Type: multipart/alternative; boundary=\"\"\n\nx\n--b1--\n")},
      {"message/partial in its declared set",
       Crlf("Content-Type: message/partial; id=1; charset=utf-8\n\n\xE4\xB8\xAD\n"),
       std::string(LoadText(text::kErrorPartialMessage)), Crlf("\xD6\xD0\n")},
  };
  for (const TFailureCase& row : cases) {
    SCOPED_TRACE(row.name);
    TMemoryStream source(row.message);
    TMsgDecode decoder(source, 0, source.Size());
    try {
      decoder.Decode();
      // Reached when Decode returns normally. The failure is non-fatal, so the text below is
      // compared as well.
      ADD_FAILURE() << "no failure";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), row.error);
    }
    EXPECT_EQ(decoder.Text(), row.text);
  }
}

// The range claims 100 bytes more than the stream has, and no closing delimiter ends the part
// earlier. Decode has to throw instead of returning the shorter text as if it were complete.
TEST(MsgDecode, RangeLongerThanTheStreamIsAReadError) {
  std::string message = Mixed("--b1\n\nhello\n");
  TMemoryStream source(message);
  TMsgDecode decoder(source, 0, source.Size() + 100);
  EXPECT_THROW(decoder.Decode(), EMsgDecodeError);
}

// `depth` multiparts inside each other, the innermost holding a text.
std::string NestedMultiparts(int depth) {
  // `open` grows at its end and `close` at its front, so the innermost multipart is closed first.
  // For depth 2 the delimiters run --n0x, --n1x, --n1x--, --n0x--.
  std::string open, close;
  for (int i = 0; i < depth; ++i) {
    // Without the final "x", "n1" would be the beginning of "n10", and a line "--n10" would also
    // begin with "--n1".
    std::string b = "n" + std::to_string(i) + "x";  // no boundary a prefix of another
    open += "Content-Type: multipart/mixed; boundary=" + b + "\r\n\r\n--" + b + "\r\n";
    close = "\r\n--" + b + "--\r\n" + close;
  }
  // The extra line break is the empty line that ends the innermost part's empty header; without it
  // "deep" would stand where header lines are expected.
  return open + "\r\ndeep" + close;
}

// Tests both sides of the limit: kMaxNestingDepth levels decode, and one level more makes Decode
// throw.
TEST(MsgDecode, NestingHasALimit) {
  {
    TMemoryStream source(NestedMultiparts(kMaxNestingDepth));
    TMsgDecode decoder(source, 0, source.Size());
    decoder.Decode();
    EXPECT_EQ(decoder.Text().substr(0, 4), "deep");
  }
  TMemoryStream source(NestedMultiparts(kMaxNestingDepth + 1));
  TMsgDecode decoder(source, 0, source.Size());
  try {
    decoder.Decode();
    ADD_FAILURE() << "no failure";
  } catch (const EMsgDecodeError& e) {
    EXPECT_EQ(e.Message(), std::string(LoadText(text::kErrorPartsNestedTooDeeply)));
  }
}

// Makes a message with the text "outer" and then `inner` as a message/rfc822 part. `inner` is
// inserted unchanged, so it has to come with CR LF already. The line break in front of the closing
// delimiter belongs to that delimiter and not to `inner`.
std::string Embedded(std::string_view inner) {
  return Mixed("--b1\n\nouter\n--b1\nContent-Type: message/rfc822\n\n") + std::string(inner) +
         Crlf("\n--b1--\n");
}

// The embedded message appears in the outer text as a few header lines and its own text, between
// two separator lines. The encoded word w/vX1g== becomes the bytes C3 FB D7 D6, and the two
// recipients stand on lines of their own without the comma. Its attachment joins the outer
// message's list.
TEST(MsgDecode, EmbeddedMessageIsSummarised) {
  std::string inner = Crlf(
      "From: =?gb2312?B?w/vX1g==?= <w1@x>\nTo: a@x,\n b@x\nSubject: in\n"
      "Date: Mon, 21 Dec 1996 10:30:00 +0800\nContent-Type: multipart/mixed; boundary=c\n\n"
      "--c\n\ninner text\n--c\nContent-Type: application/pdf; name=d.pdf\n\n%PDF\n--c--");
  TMemoryStream source(Embedded(inner));
  TMsgDecode decoder(source, 0, source.Size());
  decoder.Decode();
  std::string expected = "outer\r\n" + std::string(kSeparatorLine) +
                         "From: \xC3\xFB\xD7\xD6 <w1@x>\r\nTo: a@x\r\n b@x\r\nSubject: in\r\n"
                         "Date: Mon, 21 Dec 1996 10:30:00 +0800\r\n\r\ninner text\r\n" +
                         std::string(kSeparatorLine);
  EXPECT_EQ(decoder.Text(), expected);
  ASSERT_EQ(decoder.Attachments().size(), 1u);
  EXPECT_EQ(decoder.Attachments()[0].Name, "d.pdf");
}

// A multipart without a boundary makes Decode throw at the top level, as FailuresNameTheFault
// shows. Inside an embedded message the same fault is put to the prompt and kept in
// EmbeddedErrors, Decode returns normally, and the outer text stays without anything from the
// inner message.
TEST(MsgDecode, FailureInsideEmbeddedMessageIsShownAndDecodingGoesOn) {
  std::string inner = Crlf("Subject: bad\nContent-Type: multipart/mixed\n\nx");
  TMemoryStream source(Embedded(inner));
  TMsgDecode decoder(source, 0, source.Size());
  test::ScriptedPrompt prompt;
  // The answer and the decoder's Prompt are both set before Decode, since the question comes up
  // while it runs.
  prompt.Expect(msgresult::kOK);
  decoder.Prompt = &prompt;
  decoder.Decode();
  EXPECT_EQ(decoder.Text(), "outer\r\n");
  ASSERT_EQ(decoder.EmbeddedErrors().size(), 1u);
  EXPECT_EQ(decoder.EmbeddedErrors()[0], std::string(LoadText(text::kErrorNoBoundary)));
}

// `depth` messages inside each other, the innermost holding "core".
std::string NestedMessages(int depth) {
  // Works from the inside out: each pass puts one more message/rfc822 header in front of what is
  // there. No delimiters are involved, so nothing has to be closed, and depth 0 is a plain
  // message.
  std::string message = Crlf("Subject: deep\n\ncore\n");
  for (int i = 0; i < depth; ++i) message = Crlf("Content-Type: message/rfc822\n\n") + message;
  return message;
}

// Too many embedded messages do not make Decode throw, unlike too many multiparts. The error is
// recorded once and the text of the innermost message is missing. No Prompt is set here, so
// EmbeddedErrors is the place to look.
TEST(MsgDecode, EmbeddedMessagesNestToTheLimitOnly) {
  {
    TMemoryStream source(NestedMessages(kMaxNestingDepth));
    TMsgDecode decoder(source, 0, source.Size());
    decoder.Decode();
    EXPECT_TRUE(decoder.EmbeddedErrors().empty());
    EXPECT_NE(decoder.Text().find("core"), std::string::npos);
  }
  TMemoryStream source(NestedMessages(kMaxNestingDepth + 1));
  TMsgDecode decoder(source, 0, source.Size());
  decoder.Decode();
  ASSERT_EQ(decoder.EmbeddedErrors().size(), 1u);
  EXPECT_EQ(decoder.EmbeddedErrors()[0], std::string(LoadText(text::kErrorPartsNestedTooDeeply)));
  EXPECT_EQ(decoder.Text().find("core"), std::string::npos);
}

TEST(MsgDecode, SavesEveryEncodingExactly) {
  // The parts differ in encoding and in where their line breaks fall. The first has empty lines
  // ahead of its Base64 data, which add nothing to the file. In the second, "=3D" is an equals
  // sign and the "=" at the line end joins the lines, so "a=3Db=" and "c" give "a=bc". The last
  // splits a Base64 group over two lines.
  std::string message = Mixed(
      "--b1\nContent-Type: application/octet-stream; name=b64\nContent-Transfer-Encoding: "
      "base64\n\n"
      "\n\nUEsDBCB6aXAgZGF0YQ==\n"
      "--b1\nContent-Type: text/plain; name=qp.txt\nContent-Transfer-Encoding: quoted-printable\n\n"
      "a=3Db=\nc\n"
      "--b1\nContent-Type: application/octet-stream; name=raw.bin\n\nline1\nline2 no break"
      "\n--b1\nContent-Type: text/plain; name=edges.txt\nContent-Transfer-Encoding: "
      "quoted-printable\n\n"
      "\nx=3D1\n\n"
      "\n--b1\nContent-Type: application/octet-stream; name=b64-lines\nContent-Transfer-Encoding: "
      "base64\n\n"
      "YWJjZG\nVm\n"
      "--b1--\n");
  TMemoryStream source(message);
  TMsgDecode decoder(source, 0, source.Size());
  decoder.Decode();
  ASSERT_EQ(decoder.Attachments().size(), 5u);
  test::TempDir dir;
  for (size_t i = 0; i < 5; ++i) decoder.SaveAttachFile(i, dir.File(std::to_string(i)));
  EXPECT_EQ(dir.Read("0"), std::string("PK\x03\x04 zip data"));
  // The line break before the delimiter belongs to the delimiter.
  EXPECT_EQ(dir.Read("1"), "a=bc");
  EXPECT_EQ(dir.Read("2"), "line1\r\nline2 no break");
  // Empty lines at the start and end of quoted-printable data are part of the file.
  EXPECT_EQ(dir.Read("3"), "\r\nx=1\r\n\r\n");
  EXPECT_EQ(dir.Read("4"), "abcdef");
  // Five attachments have the indexes 0 to 4, so 5 is the first one out of range and must throw.
  EXPECT_THROW(decoder.SaveAttachFile(5, dir.File("5")), Exception);
}

// Peak and current resident memory of the process in kilobytes.
long StatusKb(std::string_view key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // A line looks like "VmRSS:    1234 kB". stol skips the blanks after the key and stops at the
    // unit. If no line begins with the key, or the file cannot be opened, the result is 0.
    if (line.starts_with(key)) return std::stol(line.substr(key.size()));
  }
  return 0;
}

TEST(MsgDecode, MemoryDoesNotGrowWithTheAttachment) {
  // A message with a 48 MB Base64 attachment, written to disk line by line.
  test::TempDir dir;
  const std::string messageFile = dir.File("big.eml");
  const std::string line(76, 'A');  // 57 zero bytes
  // The division rounds down to 883011 lines, so the decoded file has 883011 * 57 = 50331627
  // bytes, slightly less than 48 MB.
  constexpr int kLines = 48 * 1024 * 1024 / 57;
  {
    TFileStream out(messageFile, TFileStream::TMode::kCreate);
    out.Write(
        Mixed("--b1\n\nsee the file\n--b1\nContent-Type: application/octet-stream; name=z.bin\n"
              "Content-Transfer-Encoding: base64\n\n"));
    // As one string the lines would take about 69 million bytes, memory the test itself would have
    // to hold.
    for (int i = 0; i < kLines; ++i) out.Write(line + "\r\n");
    out.Write(Crlf("--b1--\n"));
    out.Flush();
  }
  const std::string base = dir.File("box");
  TMailBox box(base);
  TMailHead head;
  // The head starts without a number; after the append, head.number is what finds the stored
  // message again.
  head.number = kNoMessage;
  TFileStream in(messageFile, TFileStream::TMode::kRead);
  box.AppendMessage(head, in);
  DeleteFileIfPresent(messageFile);

  // On Linux, writing 5 here resets the peak, VmHWM, to the current resident size. Otherwise a
  // peak reached while the message was being built and stored would count against the decoder.
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = StatusKb("VmRSS:");
  auto decoder = test::StoredDecoder(base, head.number);
  decoder->Decode();
  decoder->SaveAttachFile(0, dir.File("z.bin"));
  const long grown = StatusKb("VmHWM:") - before;
  EXPECT_EQ(decoder->Text(), "see the file\r\n");
  EXPECT_EQ(FileSize(dir.File("z.bin")), static_cast<int64_t>(kLines) * 57);
  // The bound is 8 MB for an attachment of 48 MB, so holding the whole attachment in memory,
  // encoded or decoded, would break it.
  EXPECT_LT(grown, 8 * 1024) << "kilobytes grown while decoding and saving";
}

TEST(MsgDecode, SavesUuBlock) {
  TMemoryStream source(Crlf("Subject: uu\n\nbefore\nbegin 644 a.txt\n" + kUuLine + "\n`\nend\n"));
  TMsgDecode decoder(source, 0, source.Size());
  decoder.Decode();
  test::TempDir dir;
  decoder.SaveAttachFile(0, dir.File("a"));
  EXPECT_EQ(dir.Read("a"), UuBytes());
}

// Whatever path the sender writes, the file lands directly in the given directory under the last
// component of the name. Forward slashes, backslashes, an absolute path and ".." in the middle
// must all come down to "evil.txt".
TEST(MsgDecode, AttachmentNameNeverLeavesTheDirectory) {
  const char* names[] = {"../../evil.txt", "/etc/evil.txt", "..\\..\\evil.txt", "sub/../evil.txt"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    TMemoryStream source(
        Mixed(std::string("--b1\nContent-Type: application/octet-stream; name=\"") + name +
              "\"\n\nx\n--b1--\n"));
    TMsgDecode decoder(source, 0, source.Size());
    decoder.Decode();
    // A new directory for each name keeps a file saved by an earlier round from satisfying the
    // check.
    test::TempDir dir;
    std::string path = decoder.SaveAttachToDirectory(0, dir.path());
    EXPECT_EQ(path, dir.File("evil.txt"));
    EXPECT_EQ(dir.Read("evil.txt"), "x");
  }
}

}  // namespace
}  // namespace kestrel
