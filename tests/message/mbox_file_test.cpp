#include "message/mbox_file.h"

#include <gtest/gtest.h>

#include <vector>

#include "message/mail_date.h"

namespace kestrel {
namespace {

std::vector<std::string> ReadAll(const std::string& mbox) {
  TMemoryStream in(mbox);
  TMboxReader reader(in);
  std::vector<std::string> messages;
  std::string message;
  while (reader.Next([&message](std::string_view piece) { message += piece; })) {
    messages.push_back(message);
    message.clear();
  }
  return messages;
}

TEST(MboxFileTest, MessagesReadBackByteForByte) {
  const std::vector<std::string> messages = {
      "From: a@example.org\r\nSubject: plain\r\n\r\nbody\r\n",
      // Lines that look like a message's start, quoted or not, and empty lines at the end.
      "Subject: q\r\n\r\nFrom here\r\n>From there\r\n>>From far\r\n> From not\r\nFrom\r\n\r\n\r\n",
      // A bare LF inside a line, a CR alone, a line of 100,000 bytes.
      "Subject: odd\r\n\r\na\nb\rc\r\n" + std::string(100000, 'x') + "\r\n",
      "",
  };
  TMemoryStream out;
  TMboxWriter writer(out);
  for (const std::string& text : messages) {
    TMemoryStream message(text);
    writer.Write(message, EncodeDateTime({2001, 2, 3, 4, 5, 6}));
  }
  writer.Flush();
  EXPECT_EQ(out.Bytes().rfind("From a@example.org Sat Feb  3 04:05:06 2001\n", 0), 0u);
  EXPECT_NE(out.Bytes().find("\n>From here\n>>From there\n>>>From far\n> From not\nFrom\n"),
            std::string::npos);
  // The file has the local line end only.
  EXPECT_EQ(out.Bytes().find("\r\n"), std::string::npos);
  std::vector<std::string> read = ReadAll(out.Bytes());
  ASSERT_EQ(read.size(), messages.size());
  // The bare LF inside a line is the one byte that reads back as a line end of stored mail.
  std::vector<std::string> expected = messages;
  expected[2] = "Subject: odd\r\n\r\na\r\nb\rc\r\n" + std::string(100000, 'x') + "\r\n";
  for (size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(read[i], expected[i]);
  }
}

TEST(MboxFileTest, AMessageAtHandIsWrittenAsAStreamedOneIs) {
  // Lines cut by the stream's pieces, a header without its empty line, a last line
  // without its end, CR LF split between two pieces.
  const std::string rows[] = {
      "Return-Path: <r@example.org>\r\nSubject: s\r\n\r\n" + std::string(65535, 'y') +
          "\r\nFrom x\r\n" + std::string(70000, '>') + "From y\r\nend",
      "From: a@example.org\r\nSubject: only a header",
      "\r\nbody without a header\r\n",
      "",
  };
  for (const std::string& text : rows) {
    SCOPED_TRACE(text.substr(0, 40));
    TMemoryStream streamed;
    TMemoryStream atHand;
    TMboxWriter fromStream(streamed);
    TMboxWriter fromText(atHand);
    TMemoryStream message(text);
    fromStream.Write(message, 1000.5);
    fromText.Write(text, 1000.5);
    fromStream.Flush();
    fromText.Flush();
    EXPECT_EQ(atHand.Bytes(), streamed.Bytes());
    const std::vector<std::string> read = ReadAll(atHand.Bytes());
    ASSERT_EQ(read.size(), 1u);
    const bool ended = text.empty() || text.ends_with("\r\n");
    EXPECT_EQ(read[0], ended ? text : text + "\r\n");
  }
}

TEST(MboxFileTest, ReadsTheFilesOtherProgramsWrite) {
  const std::string mbox =
      "junk before the first message\n"
      "From someone@example.org Mon Jan  1 00:00:00 2001\n"
      "Subject: one\n\nline\n>From quoted\n\n"
      "From other@example.org Mon Jan  1 00:00:01 2001\n"
      "Subject: two\n\nlast line without an end";
  EXPECT_EQ(ReadAll(mbox),
            (std::vector<std::string>{"Subject: one\r\n\r\nline\r\nFrom quoted\r\n",
                                      "Subject: two\r\n\r\nlast line without an end"}));
  EXPECT_TRUE(ReadAll("").empty());
}

TEST(MboxFileTest, TheFromLineNamesTheEnvelopeSender) {
  struct Row {
    const char* name;
    THeaderLines headers;
    const char* sender;
  };
  const Row rows[] = {
      {"return path first",
       {"From: Li <li@example.org>", "Return-Path: <bounce@example.org>"},
       "bounce@example.org"},
      {"then the sender",
       {"From: \"Li, Rongqing\" <li@example.org>, b@example.org"},
       "li@example.org"},
      {"empty return path", {"Return-Path: <>", "From: c@example.org"}, "c@example.org"},
      {"nobody", {"Subject: x"}, "MAILER-DAEMON"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // 1999 is kept as 99 in the index; 22 December 1999 was a Wednesday.
    EXPECT_EQ(MboxFromLine(row.headers, EncodeDateTime({99, 12, 22, 23, 0, 9})),
              std::string("From ") + row.sender + " Wed Dec 22 23:00:09 1999\n");
  }
}

}  // namespace
}  // namespace kestrel
