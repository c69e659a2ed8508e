// The filing scan finds the header lines and the attachment flag without decoding, and
// agrees with the decoder on what is an attachment.

#include <gtest/gtest.h>

#include "message/msg_decode.h"
#include "store/stream.h"
#include "transfer/receive_run_scan.h"

namespace kestrel::test {
namespace {

// Runs small literal messages through the filing scan and then through the full decoder, and
// requires both to give the same answer on attachments and on the character set of the text. The
// scan fills a TFilingScan owned by the caller, which is what lets headers survive a scan that
// ends in an exception. A new message form belongs in the table, where one expected value is
// checked against both readers.
struct Row {
  const char* name;
  const char* text;
  bool attachments;
};

// A part counts as an attachment through its name, through a type that is not text, as a uuencoded
// block in the body, or when it sits inside an embedded message. Being multipart is not enough.
const Row kRows[] = {
    {"plain text", "From: a@b\r\nSubject: hi\r\n\r\nbody\r\n", false},
    {"multipart with a named part",
     "From: a@b\r\nMime-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"xx\"\r\n\r\n"
     "--xx\r\nContent-Type: text/plain\r\n\r\nhello\r\n"
     "--xx\r\nContent-Type: text/plain; name=\"a.txt\"\r\n\r\nfile\r\n--xx--\r\n",
     true},
    {"an image without a name",
     "From: a@b\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
     "Content-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n\r\niVBORw0K\r\n--b--\r\n",
     true},
    {"text only multipart",
     "From: a@b\r\nContent-Type: multipart/alternative; boundary=b\r\n\r\n--b\r\n"
     "Content-Type: text/plain\r\n\r\nhi\r\n--b--\r\n",
     false},
    {"uuencoded block in plain mail",
     "From: a@b\r\n\r\nsee below\r\nbegin 644 a.bin\r\n#86)C\r\n`\r\nend\r\n", true},
    {"attachment inside an embedded message",
     "From: a@b\r\nContent-Type: multipart/mixed; boundary=o\r\n\r\n--o\r\n"
     "Content-Type: message/rfc822\r\n\r\nFrom: c@d\r\nContent-Type: multipart/mixed; "
     "boundary=i\r\n\r\n"
     "--i\r\nContent-Type: application/pdf; name=x.pdf\r\n\r\n%PDF\r\n--i--\r\n--o--\r\n",
     true},
};

TEST(ReceiveScan, AttachmentFlagAgreesWithTheDecoder) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    TMemoryStream text{std::string(row.text)};
    TFilingScan scan;
    ScanReceivedMessage(text, scan);
    EXPECT_EQ(scan.hasAttachments, row.attachments);
    // Fatal, because front() on an empty list is undefined.
    ASSERT_FALSE(scan.headers.empty());
    EXPECT_EQ(scan.headers.front(), "From: a@b");

    // The decoder gets a stream of its own, independent of the position the scan left the first
    // one in.
    TMemoryStream again{std::string(row.text)};
    TMsgDecode decoder(again, 0, again.Size());
    decoder.Decode();
    EXPECT_EQ(!decoder.Attachments().empty(), row.attachments);
  }
}

TEST(ReceiveScan, FindsTheSetOfTheTextAsTheDecoderDoes) {
  // Raw 8-bit header text that is not UTF-8 is read in this set for the summary.
  const std::pair<const char*, const char*> rows[] = {
      {"Subject: s\r\n\r\nbody\r\n", ""},
      {"Content-Type: text/plain; charset=ISO-8859-1\r\n\r\nbody\r\n", "ISO-8859-1"},
      {"Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
       "Content-Type: application/pdf; name=x.pdf; charset=koi8-r\r\n\r\n%PDF\r\n--b\r\n"
       "Content-Type: text/plain; charset=big5\r\n\r\nhi\r\n--b--\r\n",
       "big5"},
  };
  // In the last row the PDF part comes first and names koi8-r, yet big5 is expected: only a text
  // part decides the set. Without a charset parameter the result is empty, not an assumed default.
  for (const auto& [message, set] : rows) {
    SCOPED_TRACE(set);
    TMemoryStream text{std::string(message)};
    TFilingScan scan;
    ScanReceivedMessage(text, scan);
    EXPECT_EQ(scan.textCharset, set);
    TMemoryStream again{std::string(message)};
    TMsgDecode decoder(again, 0, again.Size());
    decoder.Decode();
    EXPECT_EQ(decoder.TextCharset(), set);
  }
}

TEST(ReceiveScan, AMultipartWithoutBoundaryFailsButKeepsItsHeaders) {
  TMemoryStream text{std::string("Subject: x\r\nContent-Type: multipart/mixed\r\n\r\nbody\r\n")};
  TFilingScan scan;
  // The headers are collected before the missing boundary is found, so both lines are in the scan
  // object although the call throws.
  EXPECT_THROW(ScanReceivedMessage(text, scan), Exception);
  ASSERT_EQ(scan.headers.size(), 2u);
  EXPECT_EQ(scan.headers[0], "Subject: x");
}

}  // namespace
}  // namespace kestrel::test
