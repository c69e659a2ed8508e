#include "transfer/raw_smtp_content.h"

#include <gtest/gtest.h>

#include <string>

#include "transfer/raw_smtp_reply.h"

namespace kestrel {
namespace {

std::string Filter(std::string_view stored) {
  std::string out;
  TSmtpContentFilter filter(out);
  filter.Feed(stored);
  filter.Finish();
  return out;
}

// The same text fed in pieces of every size from 1 byte up gives the same wire bytes:
// a line end, a removed field's name or a leading dot split across reads is no different.
std::string FilterInPieces(std::string_view stored, size_t piece) {
  std::string out;
  TSmtpContentFilter filter(out);
  for (size_t at = 0; at < stored.size(); at += piece) filter.Feed(stored.substr(at, piece));
  filter.Finish();
  return out;
}

struct ContentCase {
  const char* name;
  std::string stored;
  std::string wire;
};

const ContentCase kCases[] = {
    // Plain text passes as stored, closed by the final dot.
    {"plain", "From: a\r\nTo: b\r\n\r\nbody\r\n", "From: a\r\nTo: b\r\n\r\nbody\r\n.\r\n"},
    {"empty text", "", ".\r\n"},
    {"last line without line end", "To: b\r\n\r\nbody", "To: b\r\n\r\nbody\r\n.\r\n"},
    // Removed fields, with their folded lines (space or tab), in any letter case.
    {"bcc with continuation", "To: b\r\nBCC: x@y,\r\n z@y,\r\n\tw@y\r\nSubject: s\r\n\r\nhi\r\n",
     "To: b\r\nSubject: s\r\n\r\nhi\r\n.\r\n"},
    {"owl attach", "To: b\r\nx-owlattach: /home/u/a.txt,\r\n /home/u/b.txt\r\n\r\nhi\r\n",
     "To: b\r\n\r\nhi\r\n.\r\n"},
    {"two removed fields in a row", "Bcc: x\r\nX-OwlAttach: p\r\n q\r\nTo: b\r\n\r\n",
     "To: b\r\n\r\n.\r\n"},
    {"continuation of a kept field stays", "To: a,\r\n b\r\n\r\n", "To: a,\r\n b\r\n\r\n.\r\n"},
    {"short header line", "X-O\r\n\r\n", "X-O\r\n\r\n.\r\n"},
    // In the body nothing is removed.
    {"bcc line in the body", "To: b\r\n\r\nBCC: stays\r\n", "To: b\r\n\r\nBCC: stays\r\n.\r\n"},
    // Transparency.
    {"dot lines", "To: b\r\n\r\n.\r\n.x\r\n..\r\nx.\r\n",
     "To: b\r\n\r\n..\r\n..x\r\n...\r\nx.\r\n.\r\n"},
    // Line ends.
    {"bare LF", "To: b\n\nbody\n.\n", "To: b\r\n\r\nbody\r\n..\r\n.\r\n"},
    {"bare CR stays inside a line", "To: b\r\n\r\na\rb\r\n", "To: b\r\n\r\na\rb\r\n.\r\n"},
    {"text ends in CR", "To: b\r\n\r\nx\r", "To: b\r\n\r\nx\r\n.\r\n"},
};

TEST(SmtpContentFilter, TransformsStoredText) {
  for (const ContentCase& row : kCases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Filter(row.stored), row.wire);
    for (size_t piece = 1; piece <= 13; ++piece) {
      SCOPED_TRACE(piece);
      EXPECT_EQ(FilterInPieces(row.stored, piece), row.wire);
    }
  }
}

TEST(SmtpContentFilter, LongLinesAreNeverSplit) {
  std::string line(300, 'a');
  EXPECT_EQ(Filter("To: b\r\n\r\n" + line + "\r\n"), "To: b\r\n\r\n" + line + "\r\n.\r\n");
  std::string header = "Subject: " + std::string(70000, 's');
  EXPECT_EQ(FilterInPieces(header + "\r\n\r\n", 4096), header + "\r\n\r\n.\r\n");
}

TEST(SmtpReply, ReadsToTheLastLine) {
  TSmtpReply reply;
  EXPECT_FALSE(reply.AddLine("250-localhost"));
  EXPECT_FALSE(reply.AddLine("250-AUTH PLAIN LOGIN"));
  EXPECT_TRUE(reply.AddLine("250 HELP"));
  EXPECT_EQ(reply.code, 250);
  EXPECT_TRUE(reply.Positive());
  EXPECT_EQ(reply.Text(), "250-localhost\r\n250-AUTH PLAIN LOGIN\r\n250 HELP");
  EXPECT_EQ(reply.Arguments()[1], "AUTH PLAIN LOGIN");
}

TEST(SmtpReply, CodesAndGarbage) {
  struct Row {
    const char* line;
    int code;
    bool positive;
  } rows[] = {{"354 go ahead", 354, true}, {"220", 220, true},   {"550 no such user", 550, false},
              {"hello there", 0, false},   {"2xx ok", 0, false}, {"", 0, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    TSmtpReply reply;
    EXPECT_TRUE(reply.AddLine(row.line));  // a line without a code ends the reply
    EXPECT_EQ(reply.code, row.code);
    EXPECT_EQ(reply.Positive(), row.positive);
  }
}

}  // namespace
}  // namespace kestrel
