#include "message/msg_encode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "settings/setup_manager.h"
#include "message/header_fields.h"
#include "message/header_words.h"
#include "message/msg_decode.h"
#include "resources/text_table.h"
#include "store/idx_file.h"
#include "tests/message/msg_test_util.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/temp_dir.h"

namespace kestrel {
namespace {

const std::string kGbBody = "\xC4\xE3\xBA\xC3";  // 你好

class MsgEncodeTest : public ::testing::Test {
 protected:
  // Settings of section "Send" as INI lines.
  void Settings(const std::string& sendLines) {
    setup_ = std::make_unique<TSetupManager>(dir_.Write("kestrel.INI", "[Send]\r\n" + sendLines));
  }

  TMsgEncode MakeEncoder() {
    if (!setup_) Settings("");
    TMailHead head;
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
    std::string text(static_cast<size_t>(stream->Size()), '\0');
    text.resize(stream->Read(text.data(), text.size()));
    return text;
  }

  // The lines of the stored text, with "Date:" and "Message-ID:" checked and left out.
  std::vector<std::string> StoredLines(const TMsgEncode& encoder) {
    std::vector<std::string> lines;
    std::string text = Stored(encoder);
    size_t from = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", from)) {
      lines.push_back(text.substr(from, at - from));
      from = at + 2;
    }
    EXPECT_EQ(from, text.size()) << "the text ends with CR LF";
    std::vector<std::string> kept;
    for (const std::string& line : lines) {
      if (line.starts_with("Date: ")) {
        EXPECT_TRUE(std::regex_match(line, std::regex(
            "Date: (Mon|Tue|Wed|Thu|Fri|Sat|Sun), \\d\\d (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
            "\\d{4} \\d\\d:\\d\\d:\\d\\d [+-]\\d{4}"))) << line;
      } else if (line.starts_with("Message-ID: ")) {
        EXPECT_TRUE(std::regex_match(line, std::regex("Message-ID: <[0-9a-f.]+@example\\.com>"))) << line;
      } else {
        kept.push_back(line);
      }
    }
    return kept;
  }

  std::unique_ptr<TMsgDecode> DecodeWritten(const TMsgEncode& encoder) {
    auto decoder = test::StoredDecoder(base_, encoder.Head.number);
    decoder->Decode();
    return decoder;
  }

  test::TempDir dir_;
  std::string base_ = dir_.File("out");
  std::unique_ptr<TSetupManager> setup_;
  test::ScriptedPrompt prompt_;
};

const std::string kMailer = std::string("X-mailer: Kestrel ") + "0.1.0";

TEST_F(MsgEncodeTest, DefaultsWriteAPlainSevenBitMessage) {
  TMsgEncode encoder = MakeEncoder();
  encoder.Encode(true);
  std::vector<std::string> expected = {
      "From: Wang <wang@example.com>",
      "To: li@example.org <li@example.org>",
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

struct TBodyCase {
  const char* name;
  std::string settings;
  std::vector<std::string> body;
  std::string charsetLine;
  std::string encodingLine;
  std::string firstBodyLine;
};

TEST_F(MsgEncodeTest, BodyEncodingAndCharset) {
  const TBodyCase cases[] = {
      {"GB body, MIME and automatic encoding: quoted-printable GB2312", "", {kGbBody},
       "Content-Type: text/plain; charset=\"GB2312\"", "Content-Transfer-Encoding: quoted-printable",
       "=C4=E3=BA=C3"},
      {"GB body without automatic encoding: 8bit", "AutoTextEncode=0\r\n", {kGbBody},
       "Content-Type: text/plain; charset=\"GB2312\"", "Content-Transfer-Encoding: 8bit", kGbBody},
      {"GB body without MIME: never quoted-printable", "UseMIME=0\r\n", {kGbBody},
       "Content-Type: text/plain; charset=\"GB2312\"", "Content-Transfer-Encoding: 8bit", kGbBody},
      {"character outside GB2312 names GB18030", "AutoTextEncode=0\r\n", {"\x81\x30\x81\x30"},
       "Content-Type: text/plain; charset=\"GB18030\"", "Content-Transfer-Encoding: 8bit",
       "\x81\x30\x81\x30"},
      {"7-bit text keeps the CharSet setting", "CharSet=iso-8859-1\r\n", {"plain"},
       "Content-Type: text/plain; charset=\"iso-8859-1\"", "Content-Transfer-Encoding: 7bit", "plain"},
      {"a line over 998 bytes is quoted-printable even as 7bit", "AutoTextEncode=0\r\n",
       {std::string(1200, 'x')}, "Content-Type: text/plain; charset=\"us-ascii\"",
       "Content-Transfer-Encoding: quoted-printable", std::string(65, 'x') + "="},
      {"dot lines are stored as typed", "", {".", ".x"}, "Content-Type: text/plain; charset=\"us-ascii\"",
       "Content-Transfer-Encoding: 7bit", "."},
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
    ASSERT_LT(type + 3, lines.end());
    EXPECT_EQ(type[1], row.encodingLine);
    EXPECT_EQ(type[2], "");
    EXPECT_EQ(type[3], row.firstBodyLine);
    bool mimeVersion = std::find(lines.begin(), lines.end(), "Mime-Version: 1.0") != lines.end();
    EXPECT_EQ(mimeVersion, row.settings != "UseMIME=0\r\n");
  }
}

TEST_F(MsgEncodeTest, RecipientsOneItemPerLine) {
  TMsgEncode encoder = MakeEncoder();
  encoder.ToLines = {"a@x, b@x", "c@x,"};
  encoder.CcLines = {"d@x,,e@x"};
  encoder.Encode(true);
  std::vector<std::string> lines = StoredLines(encoder);
  std::vector<std::string> expected = {"From: Wang <wang@example.com>", "To: a@x <a@x>,", " b@x <b@x>,",
                                       " c@x <c@x>", "CC: d@x <d@x>,", " e@x <e@x>"};
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 6), expected);
}

TEST_F(MsgEncodeTest, RecipientsThroughTheLookup) {
  Settings("Subject8bit=0\r\n");
  TMailHead head;
  head.number = kNoMessage;
  TMsgEncode encoder(base_, head, *setup_, prompt_, [](std::string_view item) {
    return item == "wang" || item == kGbBody ? std::string("w1@x") : std::string();
  });
  encoder.From = "me <me@example.com>";
  encoder.ToLines = {"wang, " + kGbBody + ", nobody"};
  encoder.Encode(true);
  std::vector<std::string> lines = StoredLines(encoder);
  EXPECT_EQ(lines[1], "To: wang <w1@x>,");
  EXPECT_EQ(lines[2], " " + EncodeHeaderWord(kGbBody) + " <w1@x>,");
  EXPECT_EQ(lines[3], " <nobody>");
}

TEST_F(MsgEncodeTest, SubjectEncodedOnlyWithoutEightBitHeaders) {
  for (bool eightBit : {true, false}) {
    SCOPED_TRACE(eightBit);
    Settings(eightBit ? "" : "Subject8bit=0\r\n");
    TMsgEncode encoder = MakeEncoder();
    encoder.Subject = "Re: " + kGbBody;
    encoder.Encode(true);
    std::vector<std::string> lines = StoredLines(encoder);
    std::string subject = *std::find_if(lines.begin(), lines.end(),
                                        [](const std::string& l) { return l.starts_with("Subject: "); });
    EXPECT_EQ(subject, "Subject: " + (eightBit ? encoder.Subject : EncodeHeaderWord(encoder.Subject)));
    EXPECT_EQ(DecodeHeaderWord(subject.substr(9)), encoder.Subject);
  }
}

TEST_F(MsgEncodeTest, AttachmentsAndTheirTypes) {
  TMsgEncode encoder = MakeEncoder();
  encoder.AttachmentFiles = {dir_.Write("photo.jpeg", "J"), dir_.Write("page.html", "<p>")};
  encoder.Priority = priority::kHigh;
  encoder.Encode(true);
  std::vector<std::string> lines = StoredLines(encoder);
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
  EXPECT_TRUE(std::regex_match(encoder.Boundary, std::regex("=====_Condor[0-8]{10}_=====")));
}

TEST_F(MsgEncodeTest, SavedMessageKeepsTheBodyAsTyped) {
  TMsgEncode encoder = MakeEncoder();
  encoder.BodyLines = {kGbBody, ".", ""};
  encoder.SignatureLines = {"-- ", "sig"};
  encoder.CcLines = {"raw cc, as typed"};
  encoder.AttachmentFiles = {dir_.Write("a.bin", "data")};
  encoder.Encode(false);
  std::vector<std::string> lines = StoredLines(encoder);
  auto blank = std::find(lines.begin(), lines.end(), "");
  EXPECT_EQ(std::vector<std::string>(blank + 1, lines.end()), (std::vector<std::string>{kGbBody, ".", ""}));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "CC: raw cc, as typed"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "X-OwlAttach: " + dir_.File("a.bin")), lines.end());
  EXPECT_EQ(Stored(encoder).find("Content-Type"), std::string::npos);
}

TEST_F(MsgEncodeTest, RefusalsWriteNothing) {
  {
    TMsgEncode encoder = MakeEncoder();
    encoder.ToLines = {" , "};
    try {
      encoder.Encode(true);
      ADD_FAILURE() << "no failure";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), LoadText(642));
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
      EXPECT_EQ(e.Message(), kEncryptedTargetText);
    }
    box.SetEncrypted(false);
  }
  TMailBox box(base_);
  std::vector<TIdxRecord> records;
  box.ReadAllRecords(records);
  EXPECT_TRUE(records.empty());
  EXPECT_EQ(std::filesystem::file_size(box.BoxFileName()), 0u);
}

TEST_F(MsgEncodeTest, MissingAttachmentIsReportedAndLeftOut) {
  TMsgEncode encoder = MakeEncoder();
  encoder.AttachmentFiles = {dir_.File("gone1"), dir_.File("gone2"), dir_.Write("here.txt", "h")};
  prompt_.Expect();
  prompt_.Expect();
  encoder.Encode(true);
  ASSERT_EQ(prompt_.asked().size(), 2u);
  EXPECT_EQ(prompt_.asked()[1].text, LoadFormat(641, {std::string_view(dir_.File("gone2"))}));
  EXPECT_EQ(encoder.AttachmentFiles, std::vector<std::string>{dir_.File("here.txt")});
}

// Bytes of every value, in a length that is not a multiple of 57 or 45.
std::string BinaryFile(size_t size) {
  std::string bytes;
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
  const std::vector<std::string> files = {BinaryFile(0), BinaryFile(44), BinaryFile(57 * 3),
                                          BinaryFile(100000)};
  for (const TRoundTrip& row : rows) {
    SCOPED_TRACE(row.name);
    Settings(row.settings);
    TMsgEncode encoder = MakeEncoder();
    encoder.Subject = "Re: " + kGbBody + " " + std::string(300, 's');
    encoder.ToLines = {"a@x, b@y", "c@z"};
    encoder.BodyLines = {kGbBody, "=3D not an escape", std::string(1500, 'L'), "last"};
    encoder.SignatureLines = {"-- ", "Wang"};
    for (size_t i = 0; i < files.size(); ++i) {
      encoder.AttachmentFiles.push_back(dir_.Write("f" + std::to_string(i) + ".bin", files[i]));
    }
    std::vector<std::string> body = encoder.BodyLines;
    body.insert(body.end(), encoder.SignatureLines.begin(), encoder.SignatureLines.end());
    encoder.Encode(true);

    auto decoder = DecodeWritten(encoder);
    std::vector<std::string> to;
    GetHeaderList(decoder->Headers(), "To:", to);
    EXPECT_EQ(to, (std::vector<std::string>{"a@x <a@x>", "b@y <b@y>", "c@z <c@z>"}));
    EXPECT_EQ(DecodeHeaderWord(GetHeaderField(decoder->Headers(), "Subject:")), encoder.Subject);
    std::string text;
    for (const std::string& line : body) text += line + "\r\n";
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

bool HavePython() { return std::system("command -v python3 >/dev/null 2>&1") == 0; }

// Python's email package reads the message (argv[1]): subject, recipients, body, and
// whether each attachment equals the file argv[2].
const char* kPythonCheck = R"(
import email, email.policy, json, sys
msg = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=email.policy.default)
out = {'subject': str(msg['subject']), 'to': [a.addr_spec for a in msg['to'].addresses],
       'defects': [type(d).__name__ for p in msg.walk() for d in p.defects],
       'body': msg.get_body(('plain',)).get_content(),
       'files': [(p.get_filename(), p.get_content() == open(sys.argv[2], 'rb').read())
                 for p in msg.iter_attachments()]}
print(json.dumps(out, ensure_ascii=True))
)";

std::string RunPython(const std::string& script, const std::string& file,
                      const std::string& original) {
  std::string command = "python3 " + script + " " + file + " " + original;
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  while (size_t got = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, got);
  EXPECT_EQ(pclose(pipe), 0);
  return out;
}

TEST_F(MsgEncodeTest, AnIndependentParserAcceptsWhatIsWritten) {
  if (!HavePython()) GTEST_SKIP() << "python3 is not installed";
  TMsgEncode encoder = MakeEncoder();
  encoder.Subject = "Re: " + kGbBody;
  encoder.ToLines = {"a@x.org, b@y.org"};
  encoder.BodyLines = {kGbBody, std::string(1200, 'L')};
  encoder.AttachmentFiles = {dir_.Write("data.bin", BinaryFile(1000))};
  encoder.Encode(true);
  std::string file = dir_.Write("sent.eml", Stored(encoder));
  std::string script = dir_.Write("check.py", kPythonCheck);
  std::string out = RunPython(script, file, dir_.File("data.bin"));
  // The subject's bytes are GB2312 sent raw (Subject8bit on): Python sees them as
  // undecodable, so only the structure is compared for it.
  EXPECT_NE(out.find("\"to\": [\"a@x.org\", \"b@y.org\"]"), std::string::npos) << out;
  EXPECT_NE(out.find("\"defects\": []"), std::string::npos) << out;
  EXPECT_NE(out.find("\\u4f60\\u597d\\r\\n" + std::string(1200, 'L')), std::string::npos) << out;
  EXPECT_NE(out.find("\"files\": [[\"data.bin\", true]]"), std::string::npos) << out;

  // With encoded headers the subject is read back whole.
  Settings("Subject8bit=0\r\n");
  TMsgEncode second = MakeEncoder();
  second.Subject = "Re: " + kGbBody;
  second.Encode(true);
  std::string out2 = RunPython(script, dir_.Write("sent2.eml", Stored(second)), dir_.File("data.bin"));
  EXPECT_NE(out2.find("\"subject\": \"Re: \\u4f60\\u597d\""), std::string::npos) << out2;
}

}  // namespace
}  // namespace kestrel
