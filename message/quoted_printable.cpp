#include "message/quoted_printable.h"

#include <array>
#include <cstring>

#include "message/codec_io.h"
#include "message/quoted_printable_simd.h"

namespace kestrel {
namespace {

// The longest encoded line, its soft break "=" included (line end not counted).
constexpr size_t kMaxEncodedLine = 76;
constexpr char kHexDigits[] = "0123456789ABCDEF";

constexpr bool NeedsEscape(unsigned char c) { return c < 32 || c == '=' || c >= 128; }

// The byte of each pair of characters that can follow an "=", indexed by the two
// characters as one 16-bit value (first in the high byte); -1 when either is not a
// hexadecimal digit (upper or lower case). One look-up decodes an escape.
constexpr int HexDigit(int c) {
  return c >= '0' && c <= '9'   ? c - '0'
         : c >= 'A' && c <= 'F' ? c - 'A' + 10
         : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                : -1;
}
struct TEscapeTable {
  std::array<int16_t, 65536> byte{};
  constexpr TEscapeTable() {
    for (int pair = 0; pair < 65536; ++pair) {
      const int hi = HexDigit(pair >> 8);
      const int lo = HexDigit(pair & 255);
      byte[static_cast<size_t>(pair)] = static_cast<int16_t>(hi < 0 || lo < 0 ? -1 : hi * 16 + lo);
    }
  }
};
constexpr TEscapeTable kEscapes;

// The byte of the escape at `s` ("=" and two more characters), or -1.
inline int EscapeAt(const unsigned char* s) {
  return kEscapes.byte[static_cast<size_t>(s[1] << 8 | s[2])];
}

// Adds one byte of a paragraph to the line being built, after a soft break when the line
// is full. White space before a hard line end would be lost on the way, so the last byte
// of a paragraph is escaped when it is a space or a tab.
void AppendEncoded(unsigned char c, bool lastOfParagraph, std::string& line,
                   std::vector<std::string>& lines) {
  const bool escape = NeedsEscape(c) || (lastOfParagraph && (c == ' ' || c == '\t'));
  const size_t width = escape ? 3 : 1;
  // A soft break needs one column after the byte unless the paragraph ends with it.
  const size_t room = lastOfParagraph ? kMaxEncodedLine : kMaxEncodedLine - 1;
  if (line.size() + width > room) {
    line += '=';
    lines.push_back(std::move(line));
    line.clear();
  }
  if (escape) {
    line += '=';
    line += kHexDigits[c >> 4];
    line += kHexDigits[c & 15];
  } else {
    line += static_cast<char>(c);
  }
}

// Bit 8k + 7 set where byte k of `word` is "=": exact for every byte, no carries.
inline uint64_t EqualsBytes(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kLow7 = kOnes * 0x7F;
  const uint64_t x = word ^ (kOnes * '=');
  return ~(((x & kLow7) + kLow7) | x) & (kOnes << 7);
}

// Decodes the text [s, end) of a line into `out` byte-wise: "=XX" escapes become their
// byte; an "=" needs two more characters of the text to be an escape, any other "=" stays.
// Literal runs are copied eight bytes at a time, which may write up to seven bytes past
// the run.
char* DecodeText(const unsigned char* s, const unsigned char* end, char* p) {
  while (s < end) {
    if (end - s >= 8) {
      uint64_t word;
      std::memcpy(&word, s, 8);
      std::memcpy(p, &word, 8);
      const uint64_t equals = EqualsBytes(word);
      if (equals == 0) {
        s += 8;
        p += 8;
        continue;
      }
      const size_t run = static_cast<size_t>(__builtin_ctzll(equals)) / 8;
      s += run;
      p += run;
    } else if (*s != '=') {
      *p++ = static_cast<char>(*s++);
      continue;
    }
    // At an "=": escapes often follow each other (8-bit text is all escapes).
    do {
      if (end - s >= 6 && s[3] == '=') {
        const int first = EscapeAt(s);
        const int second = EscapeAt(s + 3);
        if ((first | second) >= 0) {
          p[0] = static_cast<char>(first);
          p[1] = static_cast<char>(second);
          p += 2;
          s += 6;
          continue;
        }
      }
      const int value = end - s >= 3 ? EscapeAt(s) : -1;
      if (value < 0) {
        *p++ = '=';
        ++s;
        break;
      }
      *p++ = static_cast<char>(value);
      s += 3;
    } while (s < end && *s == '=');
  }
  return p;
}

// The byte-wise decoder of the text from `s` to the first LF or `end`, leaving `s` there.
char* DecodeToLineEnd(const unsigned char*& s, const unsigned char* end, char* p) {
  const void* lf = std::memchr(s, '\n', static_cast<size_t>(end - s));
  const unsigned char* const stop = lf != nullptr ? static_cast<const unsigned char*>(lf) : end;
  p = DecodeText(s, stop, p);
  s = stop;
  return p;
}

// Ends the output `p` of the decoded line [begin, end). A soft line ends in "=", perhaps
// followed by blanks that a transport added: it loses them, which the decoders copied as
// they are (none of them is a digit that could complete an escape). A hard line gets CR LF.
char* EndLine(const unsigned char* begin, const unsigned char* end, char* p) {
  const unsigned char* text = end;
  while (text > begin && (text[-1] == ' ' || text[-1] == '\t')) --text;
  if (text > begin && text[-1] == '=') return p - (end - text + 1);
  *p++ = '\r';
  *p++ = '\n';
  return p;
}

// The decoders may write past their output (never past the room: the output never
// overtakes the input).
constexpr size_t kSlack = 16;

// Decodes one line of a list into `out`.
void DecodeLine(std::string_view line, TBufferedOutput& out) {
  char* const begin = out.Reserve(line.size() + 2 + kSlack);
  const auto* s = reinterpret_cast<const unsigned char*>(line.data());
  char* p = DecodeText(s, s + line.size(), begin);
  out.Commit(static_cast<size_t>(EndLine(s, s + line.size(), p) - begin));
}

// The lines of a range are taken from its buffer in texts of up to this many bytes, with
// one room of output for each text.
constexpr size_t kLinesAtOnce = 32 << 10;

// Room for the output of `size` bytes of lines: each line gives at most its length and
// CR LF, and a text holds at most one line per byte, or one line when it is longer than
// kLinesAtOnce.
size_t RoomFor(size_t size) {
  return size + (size < kLinesAtOnce ? size : kLinesAtOnce) + 2 + kSlack;
}

}  // namespace

void EncodeQuotedPrintableParagraph(std::string_view paragraph, std::vector<std::string>& lines) {
  std::string line;
  for (size_t i = 0; i < paragraph.size(); ++i) {
    AppendEncoded(static_cast<unsigned char>(paragraph[i]), i + 1 == paragraph.size(), line, lines);
  }
  lines.push_back(std::move(line));
}

TQuotedPrintable::TQuotedPrintable(TStream& stream, std::vector<std::string>& lines, TPump& pump)
    : stream_(&stream), encoded_(&lines), pump_(pump) {}

TQuotedPrintable::TQuotedPrintable(const std::vector<std::string>& lines, TStream& stream,
                                   TPump& pump)
    : stream_(&stream), lines_(&lines), pump_(pump) {}

TQuotedPrintable::TQuotedPrintable(TStream& input, int64_t start, int64_t size, TStream& output,
                                   TPump& pump, TEdgeLines edgeLines)
    : stream_(&output),
      input_(&input),
      start_(start),
      size_(size),
      keepEdgeLines_(edgeLines == TEdgeLines::kKeep),
      pump_(pump) {}

void TQuotedPrintable::Encode() {
  TBufferedInput in(*stream_);
  std::string line;
  while (!Cancel && !in.AtEnd()) {
    line.clear();
    for (int c = in.Get(); c >= 0; c = in.Get()) {
      const bool lineBreak = c == '\r' || c == '\n';
      // The stream's last byte is kept even when it is a line break.
      if (lineBreak && !in.AtEnd()) {
        const int next = in.Peek();
        if (next == '\r' || next == '\n') in.Get();
        break;
      }
      const int next = in.Peek();
      AppendEncoded(static_cast<unsigned char>(c), next < 0 || next == '\r' || next == '\n', line,
                    *encoded_);
    }
    encoded_->push_back(line);
    pump_.Pump();
  }
}

void TQuotedPrintable::Decode() {
  TBufferedOutput out(*stream_);
  if (lines_ != nullptr) {
    for (const std::string& line : *lines_) {
      if (Cancel) break;
      DecodeLine(line, out);
      pump_.Pump();
    }
  } else {
    DecodeRange(out);
  }
  out.Flush();
}

// Many lines at a time: the decoder runs from each line's start to its LF, and the line
// end is seen to afterwards (a CR before the LF and a soft break were copied as they are).
void TQuotedPrintable::DecodeRange(TBufferedOutput& out) {
  // The texts of a range lie in a buffer that can be read past their end.
  const TQuotedPrintableLine fast = QuotedPrintableSimdDecoder();
  const TQuotedPrintableLine decode = fast != nullptr ? fast : DecodeToLineEnd;
  TRangeLines lines(*input_, start_, size_);
  std::string_view text;
  bool started = false;
  size_t emptyLines = 0;  // held back until a line with text shows they are not the last
  while (!Cancel && lines.NextLines(kLinesAtOnce, text)) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = s + text.size();
    char* p = out.Reserve(RoomFor(text.size()));
    while (!Cancel && s < end) {
      const bool empty = *s == '\n' || (*s == '\r' && end - s >= 2 && s[1] == '\n');
      if (empty && !keepEdgeLines_) {
        emptyLines += started ? 1 : 0;
        s += *s == '\n' ? 1 : 2;
        continue;
      }
      started = true;
      if (emptyLines > 0) {
        for (; emptyLines > 0; --emptyLines) out.Append("\r\n");
        p = out.Reserve(RoomFor(static_cast<size_t>(end - s)));
      }
      const unsigned char* const begin = s;
      char* const written = p;
      p = decode(s, end, p);
      const unsigned char* lineEnd = s;
      if (s < end) {  // at the LF
        ++s;
        if (lineEnd > begin && lineEnd[-1] == '\r') {
          --lineEnd;
          --p;
        }
      }
      p = EndLine(begin, lineEnd, p);
      out.Commit(static_cast<size_t>(p - written));
      pump_.Pump();
    }
  }
}

}  // namespace kestrel
