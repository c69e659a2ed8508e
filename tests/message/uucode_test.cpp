/*
 * Checks uuencoding and its decoding over in-memory streams. Encoded and Decoded each run a codec
 * over the whole input and return the bytes written, so the tables can compare plain strings and
 * the round trip can chain the two. The remaining tests cover failures, reported as exceptions
 * with a loaded text, and a decode cancelled from its pump.
 */
#include "message/uucode.h"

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
  // The direction is fixed here and must agree with the method called next; Encode on a decoding
  // codec throws.
  TUUCode codec(in, 0, in.Size(), out, TUUCode::kEncode);
  codec.Encode();
  return out.Bytes();
}

std::string Decoded(const std::string& text) {
  TMemoryStream in(text);
  TMemoryStream out;
  TUUCode codec(in, 0, in.Size(), out, TUUCode::kDecode);
  codec.Decode();
  return out.Bytes();
}

TEST(UUEncode, Table) {
  struct Row {
    const char* name;
    std::string bytes;
    std::string expected;
  };
  // The first character is 32 plus the byte count. For "a" (binary 01100001) that is "!", then the
  // six-bit groups 24 and 16 give "8" and "0".
  const Row rows[] = {
      // n × 4 ÷ 3 + 1 data characters on a short line, then a single grave accent
      {"one byte", "a", "!80\r\n`\r\n"},
      {"two bytes", "ab", "\"86(\r\n`\r\n"},
      {"three bytes", "abc", "#86)C`\r\n`\r\n"},
      // A multiple of 45 ends with the line of a zero count instead
      {"empty input", "", "``\r\n"},
      {"zero bytes encode as grave accents", std::string(3, '\0'), "#`````\r\n`\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Encoded(row.bytes), row.expected);
  }
}

TEST(UUEncode, FullLineAndMultipleOf45) {
  const std::string text = Encoded(std::string(45, 'x'));
  // One length character and 60 data characters, the line's CR LF, then the four bytes of the
  // closing line. A full line carries no extra character, unlike a short one.
  ASSERT_EQ(text.size(), 61u + 2 + 4);
  EXPECT_EQ(text[0], 'M');
  EXPECT_EQ(text.substr(61), "\r\n``\r\n");
  const std::string short44 = Encoded(std::string(44, 'x'));
  EXPECT_EQ(short44.find("\r\n"), 60u);  // length character and 59 data characters
}

TEST(UUDecode, Table) {
  struct Row {
    const char* name;
    std::string text;
    std::string expected;
  };
  // Four data characters already hold three bytes, so "#86)C" decodes without the extra grave
  // accent the encoder adds. A line starting with a space counts zero bytes yet does not stop the
  // decoding, while a lone grave accent does.
  const Row rows[] = {
      {"begin line skipped, end not decoded", "begin 600 a.txt\r\n#86)C\r\n`\r\nend\r\n", "abc"},
      {"first line decoded when not begin", "#86)C\r\n", "abc"},
      {"length character space is zero bytes", " \r\n#86)C\r\n", "abc"},
      {"end stops without decoding", "#86)C\r\nend\r\n#86)C\r\n", "abc"},
      {"empty line stops", "#86)C\r\n\r\n#86)C\r\n", "abc"},
      {"single grave accent stops", "#86)C\r\n`\r\n#86)C\r\n", "abc"},
      // Spaces stand for zero, also where a mailer stripped them from the end
      {"space for zero bits", "#    \r\n", std::string(3, '\0')},
      {"stripped trailing spaces", "#\r\n", std::string(3, '\0')},
      {"bare LF line ends", "begin 600 a\n#86)C\n`\nend\n", "abc"},
      // A count above 45 is written all the same, from zero bits where data runs out
      {"count 46", "N" + std::string(60, '`'), std::string(46, '\0')},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Decoded(row.text), row.expected);
  }
}

TEST(UUDecode, RoundTrip) {
  // The 17 bytes left after 5000 full lines make a short last line whose final group has only two
  // bytes.
  std::string bytes(45 * 5000 + 17, '\0');
  // The quotient shifts the pattern, which would otherwise repeat after 256 bytes.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13 + i / 251);
  EXPECT_EQ(Decoded(Encoded(bytes)), bytes);
}

TEST(UUDecode, InvalidCharacterFails) {
  try {
    // "c" has code 99, above the grave accent (96), the highest character the encoding uses.
    Decoded("#86)c\r\n");
    FAIL() << "no exception";
  } catch (const EUUInvalidCharacter& e) {
    EXPECT_EQ(e.Message(), LoadText(text::kErrorInvalidUUEncodeCharacter));
  }
}

TEST(UUCode, EncodeOnDecoderIsAnInternalError) {
  TMemoryStream in(std::string("a"));
  TMemoryStream out;
  TUUCode codec(in, 0, 1, out, TUUCode::kDecode);
  try {
    codec.Encode();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), LoadText(text::kErrorInternal));
  }
}

TEST(UUCode, CancelFromThePumpEndsAfterTheLine) {
  TMemoryStream in(Encoded(std::string(45 * 10, 'x')));
  TMemoryStream out;
  test::CountingPump pump;
  TUUCode codec(in, 0, in.Size(), out, TUUCode::kDecode, pump);
  // Set after construction because the callback needs the codec, which itself takes the pump. The
  // third call comes with the third line, which is still written, so three of the ten lines come
  // out.
  pump.onPump = [&](int call) { codec.Cancel = call == 3; };
  int last = -1;
  codec.OnProgress = [&](TTransferCodec&, int percent) { last = percent; };
  codec.Decode();
  EXPECT_EQ(out.Bytes(), std::string(45 * 3, 'x'));
  // Progress ends at 100 even when cancelled; starting from -1 shows that the callback really ran.
  EXPECT_EQ(last, 100);
}

}  // namespace
}  // namespace kestrel
