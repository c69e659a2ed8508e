/*
 * Runs the Base64 codec over memory streams in both directions and compares the bytes that come
 * out. Tables cover padding, line ends and damaged input; the other tests cover the range read,
 * the events, cancelling and the errors. A codec object is tied to one direction when it is built,
 * so the two helpers below each make their own. The last test covers the helpers that work on
 * strings without a codec.
 */
#include "message/base64.h"

#include <gtest/gtest.h>

#include "message/codec_errors.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "tests/support/scripted_seams.h"

namespace kestrel {
namespace {

std::string Encoded(const std::string& bytes) {
  TMemoryStream in(bytes);
  TMemoryStream out;
  TBase64 codec(in, 0, in.Size(), out, TBase64::kEncode);
  codec.Encode();
  return out.Bytes();
}

std::string Decoded(const std::string& text) {
  TMemoryStream in(text);
  TMemoryStream out;
  TBase64 codec(in, 0, in.Size(), out, TBase64::kDecode);
  codec.Decode();
  return out.Bytes();
}

// Every output ends with a line shorter than 76 characters, and for empty input that line is
// empty.
TEST(Base64Encode, Table) {
  struct Row {
    const char* name;
    std::string bytes;
    std::string expected;
  };
  const Row rows[] = {
      {"three bytes", "abc", "YWJj\r\n"},
      {"one byte padded", "a", "YQ==\r\n"},
      {"two bytes padded", "ab", "YWI=\r\n"},
      {"empty input gives one empty line", "", "\r\n"},
      {"high bytes", "\xC4\xE3\xBA\xC3", "xOO6ww==\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Encoded(row.bytes), row.expected);
  }
}

// 57 bytes fill a line of 76 characters exactly, so the short last line that ends the data is
// empty. With 58 bytes the odd one takes that place as "eA==" and no empty line follows.
TEST(Base64Encode, LineOf57BytesIsFollowedByAnEmptyLine) {
  const std::string text = Encoded(std::string(57, 'x'));
  ASSERT_EQ(text.size(), 76u + 2 + 2);
  EXPECT_EQ(text.substr(76), "\r\n\r\n");
  const std::string longer = Encoded(std::string(58, 'x'));
  EXPECT_EQ(longer.substr(76, 2), "\r\n");
  EXPECT_EQ(longer.substr(78), "eA==\r\n");
}

TEST(Base64Encode, RoundTripsEveryLengthAroundChunkBoundaries) {
  // The sizes lie at and around multiples of 57, where a line is just full, and around 57 * 4096,
  // where a mistake in carrying bytes from one block to the next would show.
  for (size_t n : {size_t{0}, size_t{1}, size_t{56}, size_t{114}, size_t{57 * 4096 - 1},
                   size_t{57 * 4096}, size_t{57 * 4096 + 1}}) {
    SCOPED_TRACE(n);
    std::string bytes(n, '\0');
    // i * 7 alone repeats every 256 bytes; i / 255 shifts the pattern, so that blocks swapped or
    // written twice do not compare equal.
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i * 7 + i / 255);
    EXPECT_EQ(Decoded(Encoded(bytes)), bytes);
  }
}

TEST(Base64Decode, Table) {
  struct Row {
    const char* name;
    std::string text;
    std::string expected;
  };
  // "A" stands for six zero bits, which makes the long rows easy to count: 75 + 1 characters are
  // 19 groups or 57 bytes, 72 are 54 bytes, and 100 are 25 groups or 75 bytes.
  const Row rows[] = {
      {"one padded byte", "YQ==", "a"},
      {"missing padding", "YQ", "a"},
      // The lines are one stream: a line whose length is not a multiple of four goes on
      {"group split across lines", "YWJjZG\r\nVm\r\n", "abcdef"},
      {"lines of 75 characters", std::string(75, 'A') + "\r\nA\r\n", std::string(57, '\0')},
      {"padding ends a group, the next line starts one", "YQ==\r\nYg==\r\n", "ab"},
      {"empty line ends the data", "YQ==\r\n\r\nYg==\r\n", "a"},
      // White space is skipped inside and at the end of a line
      {"trailing space", "YWJj \r\n", "abc"},
      {"tab inside", "YW\tJj\r\n", "abc"},
      {"stray CR", "YWJj\r\r\n", "abc"},
      {"bare LF ends a line", "YQ==\nYg==\n", "ab"},
      {"line of blanks ends the data", "YQ==\r\n  \r\nYg==\r\n", "a"},
      // A full 76-character line whose data ends early keeps its real length
      {"76 characters with padding", std::string(72, 'A') + "YQ==", std::string(54, '\0') + "a"},
      // Lines longer than 76 characters are decoded whole
      {"long line", std::string(100, 'A'), std::string(75, '\0')},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Decoded(row.text), row.expected);
  }
}

// The bad line gives nothing, not even the byte its first two characters hold, while the line
// before it is already written. OnFinish still runs once although Decode throws.
TEST(Base64Decode, CharacterOutsideTheAlphabetFailsKeepingEarlierLines) {
  TMemoryStream in(std::string("YWJj\r\nYW-j\r\n"));
  TMemoryStream out;
  TBase64 codec(in, 0, in.Size(), out, TBase64::kDecode);
  int finished = 0;
  codec.OnFinish = [&](TTransferCodec&) { ++finished; };
  try {
    codec.Decode();
    FAIL() << "no exception";
  } catch (const EUUInvalidCharacter& e) {
    // UU decoding throws the same class, so the message is what tells that Base64 text was at
    // fault.
    EXPECT_EQ(e.Message(), LoadText(text::kErrorInvalidBase64Character));
  }
  EXPECT_EQ(out.Bytes(), "abc");
  EXPECT_EQ(finished, 1);
}

TEST(Base64Decode, ReadsOnlyItsRange) {
  TMemoryStream in(std::string("junk\r\nYWJj\r\nYQ==\r\n--boundary\r\n"));
  TMemoryStream out;
  // The range starts after the 6 bytes of "junk" and its line end; 12 bytes cover the next two
  // lines of 6 each. Reading on into the boundary line would meet "-" and throw.
  TBase64 codec(in, 6, 12, out, TBase64::kDecode);
  codec.Decode();
  EXPECT_EQ(out.Bytes(), "abca");
}

TEST(Base64, WrongDirectionIsAnInternalError) {
  TMemoryStream in(std::string("abc"));
  TMemoryStream out;
  TBase64 encoder(in, 0, 3, out, TBase64::kEncode);
  TBase64 decoder(in, 0, 3, out, TBase64::kDecode);
  // EXPECT_THROW sees only the type, so the inner handler checks the message and throws again for
  // the outer check.
  EXPECT_THROW(
      {
        try {
          encoder.Decode();
        } catch (const Exception& e) {
          EXPECT_EQ(e.Message(), LoadText(text::kErrorInternal));
          throw;
        }
      },
      Exception);
  EXPECT_THROW(
      {
        try {
          decoder.Encode();
        } catch (const Exception& e) {
          EXPECT_EQ(e.Message(), LoadText(text::kErrorInternal));
          throw;
        }
      },
      Exception);
}

TEST(Base64, EventsPumpAndCancel) {
  const std::string bytes(57 * 10, 'x');
  TMemoryStream in(bytes);
  TMemoryStream out;
  test::CountingPump pump;
  TBase64 codec(in, 0, in.Size(), out, TBase64::kEncode, pump);
  std::vector<std::string> events;
  codec.OnStart = [&](TTransferCodec&) { events.push_back("start"); };
  codec.OnProgress = [&](TTransferCodec&, int percent) {
    events.push_back(std::to_string(percent));
  };
  codec.OnFinish = [&](TTransferCodec&) { events.push_back("finish"); };
  // The pump is called once for each line of 57 bytes. Cancel set during the fourth call stops the
  // codec before the fifth line, so four lines of 76 characters and CR LF are written, without the
  // empty line that would end whole data.
  pump.onPump = [&](int call) {
    if (call == 4) codec.Cancel = true;
  };
  codec.Encode();
  EXPECT_EQ(pump.calls, 4);
  EXPECT_EQ(out.Bytes().size(), 4u * 78);
  // 10, 20, 30 and 40 percent, then 100 at the end.
  EXPECT_EQ(events, (std::vector<std::string>{"start", "10", "20", "30", "40", "100", "finish"}));
}

// 60 bytes give 80 characters in one piece: the text helper does not break lines at 76. Decoding
// appends to what the string holds, skips blanks, and on a bad character leaves the string as it
// was.
TEST(Base64Text, HelpersForHeaderWords) {
  EXPECT_EQ(EncodeBase64Text(std::string(60, 'a')).size(), 80u);
  std::string out = "x";
  EXPECT_TRUE(DecodeBase64Line(" YW Jj ", out));
  EXPECT_EQ(out, "xabc");
  EXPECT_FALSE(DecodeBase64Line("YW*j", out));
  EXPECT_EQ(out, "xabc");
}

}  // namespace
}  // namespace kestrel
