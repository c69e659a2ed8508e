/*
 * Encodes messages into a mail box in a temporary directory and checks the stored result line by
 * line. The fixture supplies the settings, a filled-in encoder and ways to read the result back:
 * Encode stores the message and leaves its number in encoder.Head, and the reading helpers find it
 * by that number, so they need a successful Encode first. Other tests check that a refused message
 * leaves nothing in the box. The last ones read the output back with the project's decoder and,
 * where it is installed, with Python's email package.
 */
#include "message/msg_encode.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "settings/setup_manager.h"
#include "text/charset.h"
#include "message/header_fields.h"
#include "message/header_words.h"
#include "message/msg_decode.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "store/idx_file.h"
#include "tests/message/msg_test_util.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/temp_dir.h"

namespace kestrel {
namespace {

const std::string kGbBody = "\xC4\xE3\xBA\xC3";  // 你好

// Holds the directory, box path, settings and prompt that the encoders of one test share. Settings
// has to be called before MakeEncoder to have an effect, because the encoder is constructed with
// the setup manager of that moment. Messages written in a loop gather in the same box.
class MsgEncodeTest : public ::testing::Test {
 protected:
  // Settings of section "Send" as INI lines.
  void Settings(const std::string& sendLines) {
    // Takes complete lines, each with its CR LF. The previous setup manager is replaced, so a loop
    // can give every row its own settings.
    setup_ = std::make_unique<TSetupManager>(dir_.Write("kestrel.INI", "[Send]\r\n" + sendLines));
  }

  TMsgEncode MakeEncoder() {
    // A test that never called Settings gets an empty "Send" section and with it the default
    // values.
    if (!setup_) Settings("");
    TMailHead head;
    // Marks the message as new. Encode gives it a real number, which the tests read from
    // encoder.Head.
    head.number = kNoMessage;
    head.priority = priority::kNormal;
    head.state = sendstate::kQueued;
    TMsgEncode encoder(base_, head, *setup_, prompt_);
    encoder.From = "Wang <wang@example.com>";
    encoder.ToLines = {"li@example.org"};
    encoder.Subject = "Hello";
    encoder.BodyLines = {"line one", "line two"};
    return encoder;
  }

  // The stored text of the message the encoder wrote.
  std::string Stored(const TMsgEncode& encoder) {
    TMailBox box(base_);
    std::unique_ptr<TWindowStream> stream = box.OpenMessage(encoder.Head.number);
    // The string is sized for the whole stream and then cut to the count that Read returned, so a
    // short read cannot leave NUL bytes at the end.
    std::string text(static_cast<size_t>(stream->Size()), '\0');
    text.resize(stream->Read(text.data(), text.size()));
    return text;
  }

  // The lines of the stored text, with "Date:" and "Message-ID:" checked and left out.
  std::vector<std::string> StoredLines(const TMsgEncode& encoder) {
    // Splits at each CR LF and keeps the lines without it. The date and the message ID change from
    // run to run, so they are matched against a pattern and dropped; what remains can be compared
    // with fixed lines.
    std::vector<std::string> lines;
    std::string text = Stored(encoder);
    size_t from = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", from)) {
      lines.push_back(text.substr(from, at - from));
      from = at + 2;
    }
    // `from` stands just behind the last CR LF found. It equals the size only if nothing follows
    // that break.
    EXPECT_EQ(from, text.size()) << "the text ends with CR LF";
    std::vector<std::string> kept;
    for (const std::string& line : lines) {
      if (line.starts_with("Date: ")) {
        EXPECT_TRUE(
            std::regex_match(line, std::regex("Date: (Mon|Tue|Wed|Thu|Fri|Sat|Sun), \\d\\d "
                                              "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                                              "\\d{4} \\d\\d:\\d\\d:\\d\\d [+-]\\d{4}")))
            << line;
      } else if (line.starts_with("Message-ID: ")) {
        // The pattern expects the domain example.com, the one in the From addresses used here. A
        // test that calls this helper with a sender in another domain has to change the pattern
        // too.
        EXPECT_TRUE(std::regex_match(line, std::regex("Message-ID: <[0-9a-f.]+@example\\.com>")))
            << line;
      } else {
        kept.push_back(line);
      }
    }
    return kept;
  }

  // Decode has already run on the decoder that is returned, so callers can go straight to its
  // text, headers and attachments.
  std::unique_ptr<TMsgDecode> DecodeWritten(const TMsgEncode& encoder) {
    auto decoder = test::StoredDecoder(base_, encoder.Head.number);
    decoder->Decode();
    return decoder;
  }

  // Has to stay ahead of base_, whose initializer uses it. Members are destroyed in reverse order,
  // so the directory also outlasts everything declared after it.
  test::TempDir dir_;
  std::string base_ = dir_.File("out");
  std::unique_ptr<TSetupManager> setup_;
  test::ScriptedPrompt prompt_;
};

const std::string kMailer = std::string("X-mailer: Kestrel ") + "0.1.0";

TEST_F(MsgEncodeTest, DefaultsWriteAPlainSevenBitMessage) {
  TMsgEncode encoder = MakeEncoder();
  // With true the message is written ready to send. SavedMessageKeepsTheBodyAsTyped passes false,
  // which stores the text without encoding it.
  encoder.Encode(true);
  // The mailer line is copied from the result into its place, so one comparison covers the order
  // and number of all lines. Only its beginning is then checked separately.
  std::vector<std::string> expected = {"From: Wang <wang@example.com>",
                                       "To: li@example.org",
                                       "Subject: Hello",
                                       StoredLines(encoder)[3],  // the mailer line, checked below
                                       "Mime-Version: 1.0",
                                       "Content-Type: text/plain; charset=\"us-ascii\"",
                                       "Content-Transfer-Encoding: 7bit",
                                       "",
                                       "line one",
                                       "line two"};
  EXPECT_EQ(StoredLines(encoder), expected);
  EXPECT_TRUE(expected[3].starts_with("X-mailer: Kestrel "));
  EXPECT_NE(encoder.Head.number, kNoMessage);
}

// The last three fields describe neighbouring lines: the encoding line must follow the charset
// line directly, then come the empty line and the first line of the body.
struct TBodyCase {
  const char* name;
  std::string settings;
  std::vector<std::string> body;
  std::string charsetLine;
  std::string encodingLine;
  std::string firstBodyLine;
};

// Each row changes the settings or the body and looks at the choice of charset and transfer
// encoding. Bytes that GB2312 covers are named GB2312, the four-byte character GB18030.
// Quoted-printable writes C4 E3 BA C3 as "=C4=E3=BA=C3". The line of 1200 characters is cut after
// 75 and a soft break "=" added, which makes 76.
TEST_F(MsgEncodeTest, BodyEncodingAndCharset) {
  const TBodyCase cases[] = {
      {"GB body, MIME and automatic encoding: quoted-printable GB2312",
       "",
       {kGbBody},
       "Content-Type: text/plain; charset=\"GB2312\"",
       "Content-Transfer-Encoding: quoted-printable",
       "=C4=E3=BA=C3"},
      {"GB body without automatic encoding: 8bit",
       "AutoTextEncode=0\r\n",
       {kGbBody},
       "Content-Type: text/plain; charset=\"GB2312\"",
       "Content-Transfer-Encoding: 8bit",
       kGbBody},
      {"GB body without MIME: never quoted-printable",
       "UseMIME=0\r\n",
       {kGbBody},
       "Content-Type: text/plain; charset=\"GB2312\"",
       "Content-Transfer-Encoding: 8bit",
       kGbBody},
      {"character outside GB2312 names GB18030",
       "AutoTextEncode=0\r\n",
       {"\x81\x30\x81\x30"},
       "Content-Type: text/plain; charset=\"GB18030\"",
       "Content-Transfer-Encoding: 8bit",
       "\x81\x30\x81\x30"},
      {"7-bit text keeps the CharSet setting",
       "CharSet=iso-8859-1\r\n",
       {"plain"},
       "Content-Type: text/plain; charset=\"iso-8859-1\"",
       "Content-Transfer-Encoding: 7bit",
       "plain"},
      {"a line over 998 bytes is quoted-printable even as 7bit",
       "AutoTextEncode=0\r\n",
       {std::string(1200, 'x')},
       "Content-Type: text/plain; charset=\"us-ascii\"",
       "Content-Transfer-Encoding: quoted-printable",
       std::string(75, 'x') + "="},
      {"dot lines are stored as typed",
       "",
       {".", ".x"},
       "Content-Type: text/plain; charset=\"us-ascii\"",
       "Content-Transfer-Encoding: 7bit",
       "."},
  };
  for (const TBodyCase& row : cases) {
    SCOPED_TRACE(row.name);
    Settings(row.settings);
    TMsgEncode encoder = MakeEncoder();
    encoder.BodyLines = row.body;
    encoder.Encode(true);
    std::vector<std::string> lines = StoredLines(encoder);
    auto type = std::find(lines.begin(), lines.end(), row.charsetLine);
    ASSERT_NE(type, lines.end());
    // Makes sure that three more lines exist before type[1] to type[3] are read.
    ASSERT_LT(type + 3, lines.end());
    EXPECT_EQ(type[1], row.encodingLine);
    EXPECT_EQ(type[2], "");
    EXPECT_EQ(type[3], row.firstBodyLine);
    bool mimeVersion = std::find(lines.begin(), lines.end(), "Mime-Version: 1.0") != lines.end();
    // Turning MIME off removes the Mime-Version line, but the content type and transfer encoding
    // lines are still written. The row is recognised by its exact settings string, so a new row
    // without MIME has to use the same one.
    EXPECT_EQ(mimeVersion, row.settings != "UseMIME=0\r\n");
  }
}

// The entries of ToLines are not items: "a@x, b@x" holds two and "c@x," one. Empty items, as in
// "d@x,,e@x", disappear. Each remaining item gets its own line, with a comma after all but the
// last of the field.
TEST_F(MsgEncodeTest, RecipientsOneItemPerLine) {
  TMsgEncode encoder = MakeEncoder();
  encoder.ToLines = {"a@x, b@x", "c@x,"};
  encoder.CcLines = {"d@x,,e@x"};
  encoder.Encode(true);
  std::vector<std::string> lines = StoredLines(encoder);
  std::vector<std::string> expected = {
      "From: Wang <wang@example.com>", "To: a@x,", " b@x,", " c@x", "CC: d@x,", " e@x"};
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 6), expected);
}

TEST_F(MsgEncodeTest, AddressesAreWrittenByTheRulesOfMail) {
  Settings("");
  TMailHead head;
  head.number = kNoMessage;
  // Stands in for the address books: it returns the address of a known nickname and an empty
  // string for anything else.
  TMsgEncode encoder(base_, head, *setup_, prompt_, [](std::string_view item) {
    return item == "wang" || item == kGbBody ? std::string("w1@x") : std::string();
  });
  encoder.From = "\"Wang, Wu\" <me@example.com>";
  encoder.ReplyTo = "Li Si (Office) <li@x>";
  // The comma inside the quotes does not separate items, so these two entries hold four
  // recipients. "Dr. Who" comes out quoted because of its dot.
  encoder.ToLines = {"wang, " + kGbBody, "\"Zhang, San\" <zs@x>, Dr. Who <who@x>"};
  // A comment after a bare address becomes the display name, and an address alone loses its angle
  // brackets. The last item has an address of its own, so gb@x is kept although the lookup knows
  // that name as w1@x.
  encoder.CcLines = {"a@x (A. Person), <b@x>, " + kGbBody + " <gb@x>"};
  encoder.Encode(true);
  std::vector<std::string> lines = StoredLines(encoder);
  const std::vector<std::string> expected = {"From: \"Wang, Wu\" <me@example.com>",
                                             "Reply-To: Li Si <li@x>",
                                             "To: wang <w1@x>,",
                                             " " + EncodeHeaderWord(kGbBody) + " <w1@x>,",
                                             " \"Zhang, San\" <zs@x>,",
                                             " \"Dr. Who\" <who@x>",
                                             "CC: \"A. Person\" <a@x>,",
                                             " b@x,",
                                             " " + EncodeHeaderWord(kGbBody) + " <gb@x>"};
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 9), expected);
}

// An item is checked after the lookup, so a nickname is refused when the address behind it is
// malformed. Text outside ASCII in an address, in the domain or in front of the at sign, has an
// error of its own. A refusal names the item as it was typed.
TEST_F(MsgEncodeTest, OnlyRecipientsThatAreAddressesAreQueued) {
  Settings("");
  const std::string zhangSan = "\xD5\xC5\xC8\xFD";     // 张三
  const std::string idn = "li@\xC0\xFD\xD7\xD3.test";  // li@例子.test
  const std::string chineseLocal = "\xC0\xEE@x.test";  // 李@x.test
  // refusal is 0 for an item that must be accepted, and then `written` is its form on the CC line.
  // Otherwise it is the number of the expected error text.
  struct Row {
    std::string typed;
    std::string written;  // the item as the CC line holds it; empty when refused
    uint32_t refusal = 0;
  };
  const Row rows[] = {
      {"li@x.test", "li@x.test"},
      {"\"Li, Si\" <li@x.test>", "\"Li, Si\" <li@x.test>"},
      {"wang", "wang <w1@x.test>"},  // a nickname of an address book
      {"li@x.test (Li Si)", "Li Si <li@x.test>"},
      {"<\"odd\"@[127.0.0.1]>", "\"odd\"@[127.0.0.1]"},
      {zhangSan, "", text::kRecipientNotAnAddress},
      {"not an address", "", text::kRecipientNotAnAddress},
      {"a@b@c", "", text::kRecipientNotAnAddress},
      {"Li <li@x..test>", "", text::kRecipientNotAnAddress},
      {"Li <li@-x.test>", "", text::kRecipientNotAnAddress},
      {"broken", "", text::kRecipientNotAnAddress},  // a nickname whose address is no address
      {idn, "", text::kRecipientNotAscii},
      {"Li <" + chineseLocal + ">", "", text::kRecipientNotAscii},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    TMailHead head;
    head.number = kNoMessage;
    // "broken" is known but leads to "w1 x.test", which has no at sign. Items that already contain
    // one are returned unchanged.
    TMsgEncode encoder(base_, head, *setup_, prompt_, [](std::string_view item) {
      if (item == "wang") return std::string("w1@x.test");
      if (item == "broken") return std::string("w1 x.test");
      return HasAtSign(item) ? std::string(item) : std::string();
    });
    encoder.From = "me@example.com";
    encoder.ToLines = {"ok@x.test"};
    encoder.CcLines = {row.typed};  // every field is checked, not only the first
    // Accepted rows stay in the shared box, so the number of records grows from row to row and a
    // refusal is measured against the count just before it. The lambda closes its box before
    // Encode opens the files.
    const size_t before = [&] {
      TMailBox box(base_);
      std::vector<TIdxRecord> records;
      box.ReadAllRecords(records);
      return records.size();
    }();
    try {
      encoder.Encode(true);
      // Reached when Encode did not throw, so a row that expects a refusal fails here.
      EXPECT_EQ(row.refusal, 0u) << "queued";
      std::vector<std::string> lines = StoredLines(encoder);
      EXPECT_NE(std::find(lines.begin(), lines.end(), "CC: " + row.written), lines.end());
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), LoadFormat(row.refusal, {std::string_view(row.typed)}));
      TMailBox box(base_);
      std::vector<TIdxRecord> records;
      box.ReadAllRecords(records);
      EXPECT_EQ(records.size(), before);
    }
  }
}

TEST_F(MsgEncodeTest, EightBitHeadersAreAlwaysEncodedAndFolded) {
  // "Subject8bit" no longer sends raw bytes, whatever it says.
  for (const char* settings : {"", "Subject8bit=1\r\n", "Subject8bit=0\r\n"}) {
    SCOPED_TRACE(settings);
    Settings(settings);
    TMsgEncode encoder = MakeEncoder();
    encoder.Subject = "Re: ";
    // Thirty times six bytes after "Re: " make 184 bytes, too many for one header line, so the
    // encoded subject has to be folded.
    for (int i = 0; i < 30; ++i) encoder.Subject += kGbBody + " x";
    encoder.Encode(true);
    const std::string text = Stored(encoder);
    // The added 2 keeps the CR LF of the last header line, without which the loop below would miss
    // that line.
    const std::string header = text.substr(0, text.find("\r\n\r\n") + 2);
    std::vector<std::string> lines;
    for (size_t from = 0, at; (at = header.find("\r\n", from)) != std::string::npos;
         from = at + 2) {
      lines.push_back(header.substr(from, at - from));
      EXPECT_LE(lines.back().size(), 78u) << lines.back();
    }
    EXPECT_FALSE(HasEightBit(header));
    THeaderLines parsed(lines.begin(), lines.end());
    // Joining the folded lines and decoding them must give back the subject exactly, with no blank
    // lost or added at a fold.
    EXPECT_EQ(DecodeHeaderWord(GetHeaderField(parsed, "Subject:")), encoder.Subject);
    // The setting itself is still read: it is true when the file does not mention it and false for
    // 0. The header lines above are held to the same rules in all three cases.
    EXPECT_EQ(setup_->Read(setting::kSubject8bit), std::string(settings) != "Subject8bit=0\r\n");
  }
}

TEST_F(MsgEncodeTest, AttachmentsAndTheirTypes) {
  TMsgEncode encoder = MakeEncoder();
  encoder.AttachmentFiles = {dir_.Write("photo.jpeg", "J"), dir_.Write("page.html", "<p>")};
  encoder.Priority = priority::kHigh;
  encoder.Encode(true);
  std::vector<std::string> lines = StoredLines(encoder);
  // Looks for a whole line anywhere in the message, so these checks say nothing about the order of
  // the lines.
  auto has = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_TRUE(has("X-Priority: 1 (Highest)"));
  EXPECT_TRUE(has("X-OwlAttach: " + dir_.File("photo.jpeg") + ","));
  EXPECT_TRUE(has(" " + dir_.File("page.html")));
  EXPECT_TRUE(has("Content-Type: multipart/mixed; boundary=\"" + encoder.Boundary + "\""));
  EXPECT_TRUE(has("This is a multi-part message in MIME format."));
  EXPECT_TRUE(has("Content-Type: application/octet-stream; name=\"photo.jpeg\""));
  EXPECT_TRUE(has("Content-Type: text/html; name=\"page.html\""));
  EXPECT_TRUE(has("Content-Disposition: attachment; filename=\"page.html\""));
  EXPECT_EQ(lines.back(), "--" + encoder.Boundary + "--");
  // The variable part of the boundary is ten digits, none of them a 9.
  EXPECT_TRUE(std::regex_match(encoder.Boundary, std::regex("=====_Condor[0-8]{10}_=====")));
}

TEST_F(MsgEncodeTest, LongAsciiAttachmentNamesAreContinuedWithinTheWidth) {
  const std::string name = std::string(96, 'n') + ".txt";  // 100 characters
  TMsgEncode encoder = MakeEncoder();
  // The second name has 57 characters. As " name=" with its quotes it takes 65, which fits a line
  // of its own but not the rest of the Content-Type line.
  encoder.AttachmentFiles = {dir_.Write(name, "x"), dir_.Write(std::string(57, 'm'), "y")};
  encoder.Encode(true);
  for (const std::string& line : StoredLines(encoder)) {
    // The local list of attachment paths is exempt from the width. Its first line starts with the
    // field name and the following ones with a blank and an absolute path.
    if (!line.starts_with("X-OwlAttach:") && !line.starts_with(" /")) {
      EXPECT_LE(line.size(), 78u);
    }
  }
  std::vector<std::string> lines = StoredLines(encoder);
  const auto at = std::find(lines.begin(), lines.end(), "Content-Type: text/plain;");
  ASSERT_NE(at, lines.end());
  // The first piece fills the line exactly: 9 characters up to the opening quote, 67 of the name
  // and 2 for the quote and semicolon make 78. The other 33 characters go into the second piece.
  EXPECT_EQ(at[1], " name*0=\"" + name.substr(0, 67) + "\";");
  EXPECT_EQ(at[2], " name*1=\"" + name.substr(67) + "\"");
  // A name that fits a line of its own goes there whole.
  EXPECT_NE(std::find(lines.begin(), lines.end(), " name=\"" + std::string(57, 'm') + "\""),
            lines.end());
  // The decoder has to join the pieces, so the name comes back whole.
  auto decoder = DecodeWritten(encoder);
  ASSERT_EQ(decoder->Attachments().size(), 2u);
  EXPECT_EQ(decoder->Attachments()[0].Name, name);
  EXPECT_EQ(decoder->Attachments()[1].Name, std::string(57, 'm'));
}

// A message stored with false is a draft. Its body is kept without the signature, its CC line
// stays as typed even though it is no list of addresses, and its attachments are only named by
// path, with no MIME parts written.
TEST_F(MsgEncodeTest, SavedMessageKeepsTheBodyAsTyped) {
  TMsgEncode encoder = MakeEncoder();
  encoder.BodyLines = {kGbBody, ".", ""};
  encoder.SignatureLines = {"-- ", "sig"};
  encoder.CcLines = {"raw cc, as typed"};
  encoder.AttachmentFiles = {dir_.Write("a.bin", "data")};
  encoder.Encode(false);
  std::vector<std::string> lines = StoredLines(encoder);
  // The first empty line ends the header. The body contains an empty line too, but it comes later
  // and belongs to the comparison.
  auto blank = std::find(lines.begin(), lines.end(), "");
  EXPECT_EQ(std::vector<std::string>(blank + 1, lines.end()),
            (std::vector<std::string>{kGbBody, ".", ""}));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "CC: raw cc, as typed"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "X-OwlAttach: " + dir_.File("a.bin")),
            lines.end());
  EXPECT_EQ(Stored(encoder).find("Content-Type"), std::string::npos);
}

TEST_F(MsgEncodeTest, RefusalsWriteNothing) {
  {
    TMsgEncode encoder = MakeEncoder();
    // Holds a comma but no item, so after splitting there is nobody to send to.
    encoder.ToLines = {" , "};
    try {
      encoder.Encode(true);
      ADD_FAILURE() << "no failure";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), LoadText(text::kErrorNoRecipientGiven));
    }
  }
  {
    TMailBox box(base_);
    box.SetEncrypted(true);
    TMsgEncode encoder = MakeEncoder();
    try {
      encoder.Encode(true);
      ADD_FAILURE() << "no failure";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), std::string(LoadText(text::kErrorCannotWriteIntoEncrypted)));
    }
    // The flag is cleared again before the box is opened for the final count.
    box.SetEncrypted(false);
  }
  TMailBox box(base_);
  std::vector<TIdxRecord> records;
  box.ReadAllRecords(records);
  EXPECT_TRUE(records.empty());
  // Both files of the box are checked: no index record, and not a single byte of message text.
  EXPECT_EQ(std::filesystem::file_size(box.BoxFileName()), 0u);
}

TEST_F(MsgEncodeTest, MissingAttachmentIsReportedAndLeftOut) {
  TMsgEncode encoder = MakeEncoder();
  encoder.AttachmentFiles = {dir_.File("gone1"), dir_.File("gone2"), dir_.Write("here.txt", "h")};
  // One expected question for each missing file. The existing file causes none, and the message is
  // still written with it.
  prompt_.Expect();
  prompt_.Expect();
  encoder.Encode(true);
  ASSERT_EQ(prompt_.asked().size(), 2u);
  EXPECT_EQ(prompt_.asked()[1].text,
            LoadFormat(text::kErrorFileDoesNotExist, {std::string_view(dir_.File("gone2"))}));
  // Encode changes the encoder's own list: the missing files are gone from it afterwards.
  EXPECT_EQ(encoder.AttachmentFiles, std::vector<std::string>{dir_.File("here.txt")});
}

// Bytes of every value, in a length that is not a multiple of 57 or 45.
std::string BinaryFile(size_t size) {
  std::string bytes;
  // Multiplying by 7, an odd number, runs through all 256 values in 256 steps. Adding i / 256
  // shifts each block by one, so byte 0 is 0 but byte 256 is 1; blocks of 256 bytes that were lost
  // or swapped would therefore show.
  for (size_t i = 0; i < size; ++i) bytes += static_cast<char>((i * 7 + i / 256) & 0xFF);
  return bytes;
}

TEST_F(MsgEncodeTest, WhatIsWrittenReadsBack) {
  struct TRoundTrip {
    const char* name;
    std::string settings;
  };
  const TRoundTrip rows[] = {
      {"MIME, 8-bit headers", ""},
      {"MIME, encoded headers", "Subject8bit=0\r\n"},
      {"MIME without automatic encoding", "AutoTextEncode=0\r\n"},
      {"without MIME (UU blocks)", "UseMIME=0\r\n"},
  };
  // The sizes sit at the edges of the encodings: an empty file, one byte less than a full UU line,
  // exactly three Base64 lines of 57 bytes, and a large file whose last line is short in both
  // encodings.
  const std::vector<std::string> files = {BinaryFile(0), BinaryFile(44), BinaryFile(57 * 3),
                                          BinaryFile(100000)};
  for (const TRoundTrip& row : rows) {
    SCOPED_TRACE(row.name);
    Settings(row.settings);
    TMsgEncode encoder = MakeEncoder();
    encoder.Subject = "Re: " + kGbBody + " " + std::string(300, 's');
    encoder.ToLines = {"a@x, b@y", "c@z"};
    // The second line looks like quoted-printable and must still come back literally. The third is
    // longer than the 998 bytes a mail line may have, so it has to be split and joined again.
    encoder.BodyLines = {kGbBody, "=3D not an escape", std::string(1500, 'L'), "last"};
    encoder.SignatureLines = {"-- ", "Wang"};
    for (size_t i = 0; i < files.size(); ++i) {
      encoder.AttachmentFiles.push_back(dir_.Write("f" + std::to_string(i) + ".bin", files[i]));
    }
    // The expected body is put together before Encode, which may change the encoder's fields, as
    // it does with the list of missing attachments. The signature follows the body directly.
    std::vector<std::string> body = encoder.BodyLines;
    body.insert(body.end(), encoder.SignatureLines.begin(), encoder.SignatureLines.end());
    encoder.Encode(true);

    auto decoder = DecodeWritten(encoder);
    std::vector<std::string> to;
    GetHeaderList(decoder->Headers(), "To:", to);
    EXPECT_EQ(to, (std::vector<std::string>{"a@x", "b@y", "c@z"}));
    EXPECT_EQ(DecodeHeaderWord(GetHeaderField(decoder->Headers(), "Subject:")), encoder.Subject);
    std::string text;
    for (const std::string& line : body) text += line + "\r\n";
    // Compared inside EXPECT_TRUE so that a failure prints two sizes and not the whole text. The
    // file contents below are compared the same way.
    EXPECT_TRUE(decoder->Text() == text) << decoder->Text().size() << " bytes, not " << text.size();
    ASSERT_EQ(decoder->Attachments().size(), files.size());
    for (size_t i = 0; i < files.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(decoder->Attachments()[i].Name, "f" + std::to_string(i) + ".bin");
      decoder->SaveAttachFile(i, dir_.File("back"));
      EXPECT_TRUE(dir_.Read("back") == files[i]);
    }
  }
}

// Debian's Python, whose email package is the independent reader of what is written.
constexpr const char* kPython = "/usr/bin/python3";

// Reads the message argv[1] and prints what a reader sees: the subject, the names and
// addresses, the body, each attachment's name and whether its bytes equal the file of the
// same name in the directory argv[2], the defects found, and every line over 78 bytes.
const char* kPythonCheck = R"(
import email, email.policy, json, os, sys
raw = open(sys.argv[1], 'rb').read()
msg = email.message_from_bytes(raw, policy=email.policy.default)
def people(field):
    return [[a.display_name, a.addr_spec] for a in msg[field].addresses] if msg[field] else []
def same(p):
    path = os.path.join(sys.argv[2], str(p.get('X-Test-File', '')))
    return p.get_content() == open(path, 'rb').read() if os.path.exists(path) else None
out = {'subject': str(msg['subject']), 'from': people('from'), 'to': people('to'),
       'cc': people('cc'), 'body': msg.get_body(('plain',)).get_content(),
       'files': [p.get_filename() for p in msg.iter_attachments()],
       'contents': [p.get_content() for p in msg.iter_attachments()],
       'defects': [type(d).__name__ for p in msg.walk() for d in p.defects],
       'long': [l.decode('latin-1') for l in raw.split(b'\r\n') if len(l) > 78],
       'eight_bit_header': any(b > 127 for b in raw.split(b'\r\n\r\n')[0])}
out['contents'] = [c if isinstance(c, str) else c.hex() for c in out['contents']]
print(json.dumps(out))
)";

std::string RunPython(const std::string& script, const std::string& file) {
  // The script takes the message file as its first argument and a directory, here the current one,
  // as its second.
  const std::string command = std::string(kPython) + " " + script + " " + file + " .";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  while (size_t got = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, got);
  // pclose waits for the script and returns its status, so an exception in Python fails the test.
  // The check is non-fatal because a fatal one cannot be used in a function that returns a value.
  EXPECT_EQ(pclose(pipe), 0);
  return out;
}

// The literals in this file are in the system character set, while the parsed JSON holds UTF-8.
std::string Utf8(const std::string& systemText) { return charset::FromSystem(systemText, "UTF-8"); }

std::string Hex(const std::string& bytes) {
  // Gives the same lower-case form as hex() of Python's bytes. The loop variable is unsigned, so a
  // byte such as 0xC4 gives the indexes 12 and 4 and not a negative one.
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// The text as it leaves: without the local list of attachment paths, which never goes out.
std::string WithoutLocalAttachmentList(const std::string& stored) {
  std::string out;
  bool dropping = false;
  for (size_t from = 0, at; (at = stored.find("\r\n", from)) != std::string::npos; from = at + 2) {
    const std::string line = stored.substr(from, at + 2 - from);
    // The state carries over to the continuation lines, which begin with a blank, and ends at the
    // first line that does not. For two paths both lines go, while folded lines of other fields
    // are kept.
    dropping = line.starts_with("X-OwlAttach:") || (dropping && line.starts_with(" "));
    if (!dropping) out += line;
  }
  return out;
}

TEST_F(MsgEncodeTest, AnIndependentParserReadsTheOriginalsInEveryOutgoingSet) {
  if (access(kPython, X_OK) != 0) GTEST_SKIP() << kPython << " is not installed";
  const std::string wang = "\xCD\xF5\xCE\xE5";        // 王五
  const std::string li = "\xC0\xEE\xCB\xC4";          // 李四
  const std::string report = "\xB1\xA8\xB8\xE6.txt";  // 报告.txt
  const std::string euro = "\xA2\xE3";                // €: GB18030, not GB2312
  std::string longName;
  // Forty times four bytes give a name of 160 bytes before its extension, far too long for one
  // header line in either character set.
  for (int i = 0; i < 40; ++i) longName += "\xCE\xC4\xBC\xFE";  // 文件 x 40
  longName += ".bin";
  std::string subject = "Re: ";
  for (int i = 0; i < 20; ++i) subject += kGbBody + " subject ";
  subject += euro;
  // The name has 60 + 10 + 26 + 4 = 100 characters with quotes and blanks among them, so it needs
  // escaping as well as continuation lines.
  const std::string longAscii =
      std::string(60, 'a') + " \"quoted\" " + std::string(26, 'z') + ".txt";
  const std::vector<std::string> names = {report, longName, "plain name.txt", euro + ".dat",
                                          longAscii};
  const std::vector<std::string> contents = {"text", BinaryFile(3000), "plain", BinaryFile(57),
                                             "long"};

  // The same originals go out once in the system character set and once in UTF-8. The expected
  // values do not depend on the set, because both readers convert what they find.
  for (const char* set : {"System", "UTF-8"}) {
    SCOPED_TRACE(set);
    Settings(std::string("OutgoingCharSet=") + set + "\r\n");
    TMailHead head;
    head.number = kNoMessage;
    TMsgEncode encoder(base_, head, *setup_, prompt_, [&](std::string_view item) {
      return item == wang ? std::string("wang@x.org") : std::string();
    });
    encoder.From = li + " <li@example.com>";
    encoder.ToLines = {wang + ", \"Zhang, San\" <zs@x.org>, bare@x.org"};
    encoder.CcLines = {li + " (" + euro + ") <li2@x.org>"};
    encoder.Subject = subject;
    // The first line needs GB18030 because of the euro sign, the second is over the line limit,
    // and the blank at the end of the third must survive.
    encoder.BodyLines = {kGbBody + " " + euro, std::string(1200, 'L'), "end "};
    test::TempDir files;
    for (size_t i = 0; i < names.size(); ++i) {
      encoder.AttachmentFiles.push_back(files.Write(names[i], contents[i]));
    }
    encoder.Encode(true);
    // The list of paths has to go first, since a line with the long file name would break the
    // limit of 78 bytes that the script checks.
    const std::string stored = WithoutLocalAttachmentList(Stored(encoder));
    const std::string script = dir_.Write("check.py", kPythonCheck);
    const auto out = nlohmann::json::parse(RunPython(script, dir_.Write("sent.eml", stored)));

    EXPECT_EQ(out["subject"], Utf8(subject));
    EXPECT_EQ(out["from"], nlohmann::json::parse(R"([[")" + Utf8(li) + R"(", "li@example.com"]])"));
    EXPECT_EQ(out["to"],
              nlohmann::json::parse(
                  R"([[")" + Utf8(wang) +
                  R"(", "wang@x.org"], ["Zhang, San", "zs@x.org"], ["", "bare@x.org"]])"));
    EXPECT_EQ(out["cc"][0][0], Utf8(li));
    EXPECT_EQ(out["body"],
              Utf8(kGbBody + " " + euro) + "\r\n" + std::string(1200, 'L') + "\r\nend \r\n");
    ASSERT_EQ(out["files"].size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
      SCOPED_TRACE(names[i]);
      EXPECT_EQ(out["files"][i], Utf8(names[i]));
      // The names at 0, 2 and 4 end in .txt and Python returns their contents as text; the other
      // two come back as bytes, which the script prints in hexadecimal.
      const bool text = i == 0 || i == 2 || i == 4;
      EXPECT_EQ(out["contents"][i], text ? contents[i] : Hex(contents[i]));
    }
    EXPECT_EQ(out["defects"], nlohmann::json::array());
    EXPECT_EQ(out["long"], nlohmann::json::array()) << "every line folds within 78 characters";
    EXPECT_EQ(out["eight_bit_header"], false);

    // Kestrel's own reader gets the system-set originals back.
    auto decoder = DecodeWritten(encoder);
    EXPECT_EQ(DecodeHeaderWord(GetHeaderField(decoder->Headers(), "Subject:")), subject);
    ASSERT_EQ(decoder->Attachments().size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(decoder->Attachments()[i].Name, names[i]);
  }
}

}  // namespace
}  // namespace kestrel
