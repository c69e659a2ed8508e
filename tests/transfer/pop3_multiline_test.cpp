// The decoder of multi-line POP3 bodies: the end line wherever the chunks split it,
// un-stuffing, line-end repair, and the bytes left over for the next answer.

#include <gtest/gtest.h>

#include "transfer/pop3_multiline.h"

namespace kestrel {
namespace {

struct Decoded {
  std::string body;
  std::string rest;
  bool finished = false;
};

// Feeds `wire` in chunks of `chunk` bytes, the way receive calls hand it out.
Decoded Decode(std::string_view wire, size_t chunk) {
  TMultilineDecoder decoder;
  Decoded result;
  size_t pos = 0;
  while (pos < wire.size() && !result.finished) {
    std::string_view piece = wire.substr(pos, chunk);
    size_t used = 0;
    result.finished = decoder.Feed(piece, result.body, used);
    pos += used;
    if (result.finished) result.rest = std::string(wire.substr(pos));
  }
  return result;
}

struct Row {
  const char* name;
  std::string wire;
  std::string body;
};

const Row kRows[] = {
    // The end line.
    {"empty body", ".\r\n", ""},
    {"one line", "Subject: x\r\n\r\nhello\r\n.\r\n", "Subject: x\r\n\r\nhello\r\n"},
    {"end line after LF only", "a\n.\n", "a\r\n"},
    // Byte-stuffing.
    {"two dots are one", "..\r\n.\r\n", ".\r\n"},
    {"stuffed text line", "..leading\r\n.\r\n", ".leading\r\n"},
    {"dot then CR alone", ".\rx\r\n.\r\n", "\rx\r\n"},
    {"dot inside a line is kept", "a.b\r\n. not\r\n.\r\n", "a.b\r\n not\r\n"},
    // Line ends.
    {"bare LF becomes CR LF", "one\ntwo\r\nthree\n.\r\n", "one\r\ntwo\r\nthree\r\n"},
    {"lone CR is kept", "a\rb\r\n.\r\n", "a\rb\r\n"},
    {"8-bit text untouched", "\xD6\xD0\xCE\xC4\r\n.\r\n", "\xD6\xD0\xCE\xC4\r\n"},
};

TEST(Pop3MultilineTest, DecodesTheSameAtEveryChunkSize) {
  for (const Row& row : kRows) {
    for (size_t chunk = 1; chunk <= row.wire.size(); ++chunk) {
      SCOPED_TRACE(std::string(row.name) + ", chunks of " + std::to_string(chunk));
      Decoded result = Decode(row.wire + "+OK next", chunk);
      EXPECT_TRUE(result.finished);
      EXPECT_EQ(result.body, row.body);
      EXPECT_EQ(result.rest, "+OK next") << "the next answer of a pipelined series stays";
    }
  }
}

TEST(Pop3MultilineTest, WithoutTheEndLineItIsNotFinished) {
  Decoded result = Decode("line\r\n..\r\n.x", 4);
  EXPECT_FALSE(result.finished);
  EXPECT_EQ(result.body, "line\r\n.\r\nx");
}

}  // namespace
}  // namespace kestrel
