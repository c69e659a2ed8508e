#include "message/quoted_printable.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "message/codec_errors.h"
#include "message/codec_io.h"
#include "message/quoted_printable_simd.h"

namespace kestrel {
namespace {

std::vector<std::string> Encoded(const std::string& bytes) {
  TMemoryStream in(bytes);
  std::vector<std::string> lines;
  TQuotedPrintable(in, lines).Encode();
  return lines;
}

std::string Decoded(const std::vector<std::string>& lines) {
  TMemoryStream out;
  TQuotedPrintable(lines, out).Decode();
  return out.Bytes();
}

using Lines = std::vector<std::string>;

TEST(QPEncode, Table) {
  struct Row {
    const char* name;
    std::string bytes;
    Lines expected;
  };
  const std::string a75(75, 'a');
  const Row rows[] = {
      // Escapes
      {"tab", "a\tb", {"a=09b"}},
      {"equals sign", "a=b", {"a=3Db"}},
      {"gb2312 character", "\xC4\xE3", {"=C4=E3"}},
      {"inner spaces stay", "a b c", {"a b c"}},
      {"a space before the line end is escaped", "a b \r\nc ", {"a b=20", "c=20"}},
      {"DEL stays", "\x7F", {"\x7F"}},
      // Paragraphs and breaks
      {"CR LF is one break", "ab\r\ncd", {"ab", "cd"}},
      {"LF CR is one break", "ab\n\rcd", {"ab", "cd"}},
      {"blank line gives an empty line", "ab\r\n\r\ncd", {"ab", "", "cd"}},
      {"last byte kept even when a break", "ab\n", {"ab=0A"}},
      {"final CR LF dropped", "ab\r\n", {"ab"}},
      {"empty stream gives no line", "", {}},
      // Lines of at most 76 characters, the soft break included
      {"76 letters fit one line", a75 + "a", {a75 + "a"}},
      {"77 letters: 75 and the soft break, then the rest", a75 + "aa", {a75 + "=", "aa"}},
      {"an escape is never cut",
       std::string(73, 'a') + "\xC4\xE3",
       {std::string(73, 'a') + "=", "=C4=E3"}},
      {"an escaped last space still fits", a75 + " ", {a75 + "=", "=20"}},
      {"a space before a soft break stays",
       std::string(74, 'a') + " bb",
       {std::string(74, 'a') + " =", "bb"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Encoded(row.bytes), row.expected);
  }
}

TEST(QPEncode, LongParagraphIsEncodedAndRoundTrips) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "word\xC4\xE3 ";
  const Lines lines = Encoded(text);
  EXPECT_GT(lines.size(), 100u);
  for (const std::string& line : lines) EXPECT_LE(line.size(), 76u) << line;
  EXPECT_EQ(Decoded(lines), text + "\r\n");
}

TEST(QPDecode, Table) {
  struct Row {
    const char* name;
    Lines lines;
    std::string expected;
  };
  const Row rows[] = {
      {"soft line joins", {"ab=", "cd"}, "abcd\r\n"},
      {"lower-case hex", {"=c4=e3"}, "\xC4\xE3\r\n"},
      {"not hexadecimal stays", {"=G1"}, "=G1\r\n"},
      {"equals too close to the end stays", {"a=4"}, "a=4\r\n"},
      {"escape ending the line", {"a=3D"}, "a=\r\n"},
      {"empty line", {""}, "\r\n"},
      {"only a soft break", {"="}, ""},
      {"escape before the soft break", {"a=3D="}, "a="},
      {"equals before an escape", {"a==41"}, "a=A\r\n"},
      // White space after a soft break is a transport's, not the text's
      {"blanks after a soft break", {"ab= \t ", "cd"}, "abcd\r\n"},
      {"blanks at the end of a hard line stay", {"ab  "}, "ab  \r\n"},
      // Long lines are searched in blocks of 64 bytes
      {"escape across a block end",
       {std::string(63, 'a') + "=3Db"},
       std::string(63, 'a') + "=b\r\n"},
      {"equals at the end of a long line",
       {std::string(130, 'a') + "=4"},
       std::string(130, 'a') + "=4\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Decoded(row.lines), row.expected);
  }
}

// A range is decoded in blocks of sixteen bytes where the processor can; its lines must
// come out exactly as the same lines given as a list (decoded byte by byte).
TEST(QPDecode, RangeDecodesAsTheListDoes) {
  const Lines lines = {
      "=C4=E3=C4=E3=C4=E3=C4=E3=C4=E3=C4=E3=C4=E3=C4=E3=C4=E3=C4=E3=C4=E3=C4=E3=",
      "a=C4=E3=C4=E3=C4=E3 b=C4=E3=C4=E3=C4 cd=E3=c4=e3=C4=E3 word=3Dword=",
      // An escape cut at the end of a line: the next line's digits do not complete it.
      "abcdefghijklmn=4",
      "1bcdefghijklm=",
      "4",
      "=",
      "x=",
      "3D",
      // Invalid hex inside a run of escapes, "=" followed by one character.
      "=C4=E3=G3=C4=E=3D==41=\t=0a=e3=C4=E3=C4=E3=C4=E3=C4=E3=C4=E3=Z",
      // Soft breaks with blanks after them, fewer and more than sixteen.
      "abc=C4=  \t",
      "def=                    \t ",
      "ghi= x",
      // Lines of 15 to 18 bytes ending in an escape or an "=".
      "abcdefghijkl=C4",
      "abcdefghijklm=C4",
      "abcdefghijklmn=C4",
      "abcdefghijklmno=C4",
      "abcdefghijklm=4",
      "abcdefghijklmn=",
      "abcdefghijklmnop=",
      "a\rb=0D=0A\rc",
      "",
      "end=4",
  };
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += lines[i] + (i % 2 == 0 ? "\r\n" : "\n");
  text += "=C4=E3 last line without a line end=4";
  Lines all = lines;
  all.push_back("=C4=E3 last line without a line end=4");
  TMemoryStream in(text);
  TMemoryStream out;
  TQuotedPrintable(in, 0, in.Size(), out, TNullPump::Instance(),
                   TQuotedPrintable::TEdgeLines::kKeep)
      .Decode();
  EXPECT_EQ(out.Bytes(), Decoded(all));
}

// Lines are taken from the range's buffer many at a time, and a line longer than the
// buffer is read in pieces of its size; the empty lines at both ends are left out however
// far they reach.
TEST(QPDecode, LongRangeDecodesAsTheListDoes) {
  Lines lines(20000, "");
  for (int i = 0; i < 3000; ++i) {
    lines.push_back(std::string(static_cast<size_t>(i % 90), 'x') + "=C4=e3 =3D" +
                    (i % 7 ? "" : "="));
  }
  lines.insert(lines.end(), 30000, "");
  std::string escapes;
  for (int i = 0; i < 14000; ++i) escapes += "=41";
  lines.push_back(escapes);
  const std::string piece(TRangeLines::kBufferSize, 'a');
  lines.push_back(piece + "aaaa=C4");
  lines.push_back("after the long line=");
  lines.push_back("end");
  lines.insert(lines.end(), 20000, "");
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += lines[i] + (i % 2 == 0 ? "\r\n" : "\n");

  // The long line as the range reads it: its first bytes fill the buffer.
  Lines read = lines;
  const auto longLine = std::find(read.begin(), read.end(), piece + "aaaa=C4");
  *longLine = "aaaa=C4";
  read.insert(longLine, piece);
  const Lines trimmed(read.begin() + 20000, read.end() - 20000);

  TMemoryStream in(text);
  TMemoryStream kept;
  TQuotedPrintable(in, 0, in.Size(), kept, TNullPump::Instance(),
                   TQuotedPrintable::TEdgeLines::kKeep)
      .Decode();
  EXPECT_TRUE(kept.Bytes() == Decoded(read));
  TMemoryStream shown;
  TQuotedPrintable(in, 0, in.Size(), shown).Decode();
  EXPECT_TRUE(shown.Bytes() == Decoded(trimmed));
}

// The sixteen-byte decoder gives the byte-wise decoder's result for every piece of a text,
// up to the piece's first LF, whatever the bytes after the piece hold.
TEST(QPDecode, SimdDecoderMatchesTheByteWiseOneAtEveryBoundary) {
  const TQuotedPrintableLine decode = QuotedPrintableSimdDecoder();
  if (decode == nullptr) GTEST_SKIP() << "no sixteen-byte decoder on this processor";
  const std::string texts[] = {
      "=C4=E3=C4=E3=C4=E3=C4=E3=C4=E3=C4=E3=C4=E3=C4=E3=C4=E3=C4=E3=C4=E3",
      "ab cde=C4=e3 f =3D=3d==41 =4=G1=1G=\t=0a=FF=ff=fF=00 ghijklmnopqrstu=C4 =",
      "================================================0=1=2=3=4=5=6=7=8=9=A=",
      "ab=C4\n=E3=\n\n=4\n1=C4=E3=C4=E3=C4=E3=C4=E3=C4=E3=\r\n=C4 abcdefghijklmnopqrstuvw=4\nA",
  };
  for (const std::string& text : texts) {
    for (size_t begin = 0; begin < text.size(); ++begin) {
      for (size_t end = begin; end <= text.size(); ++end) {
        const std::string piece = text.substr(begin, end - begin);
        SCOPED_TRACE(piece);
        // What follows the piece: the rest of the text, then hexadecimal digits.
        const std::string input = text.substr(begin) + std::string(32, 'A');
        std::string output(piece.size() + 16, '\0');
        const auto* const start = reinterpret_cast<const unsigned char*>(input.data());
        const unsigned char* s = start;
        const char* stop = decode(s, start + piece.size(), output.data());
        output.resize(static_cast<size_t>(stop - output.data()));
        const std::string line = piece.substr(0, piece.find('\n'));
        ASSERT_EQ(static_cast<size_t>(s - start), line.size());
        // "." is no digit and keeps the line hard; it comes out as it is.
        std::string expected = Decoded({line + "."});
        expected.resize(expected.size() - 3);
        ASSERT_EQ(output, expected);
      }
    }
  }
}

TEST(QPDecode, ParagraphOfAnyLengthIsDecoded) {
  Lines lines(3000, std::string(70, 'x') + "=");
  lines.push_back("end");
  EXPECT_EQ(Decoded(lines), std::string(3000 * 70, 'x') + "end\r\n");
}

TEST(QPDecode, RangeLeavesOutEmptyLinesAtBothEnds) {
  TMemoryStream in(std::string("head\r\n\r\n\r\nab=\r\n\r\ncd\r\n\r\n\r\ntail"));
  TMemoryStream out;
  // The range runs from the first empty line to the start of "tail".
  TQuotedPrintable(in, 6, 19, out).Decode();
  EXPECT_EQ(out.Bytes(), "ab\r\ncd\r\n");
  // A file keeps them: its bytes are exact.
  TMemoryStream file;
  TQuotedPrintable(in, 6, 19, file, TNullPump::Instance(), TQuotedPrintable::TEdgeLines::kKeep)
      .Decode();
  EXPECT_EQ(file.Bytes(), "\r\n\r\nab\r\ncd\r\n\r\n\r\n");
}

TEST(QPDecode, CancelStopsBetweenLines) {
  TMemoryStream out;
  const Lines lines{"a", "b", "c"};
  TQuotedPrintable codec(lines, out);
  codec.Cancel = true;
  codec.Decode();
  EXPECT_EQ(out.Bytes(), "");
}

}  // namespace
}  // namespace kestrel
