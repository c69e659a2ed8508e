#include "message/quoted_printable.h"

#include <array>
#include <cstring>

#include "message/codec_io.h"

namespace kestrel {
namespace {

// The longest encoded line, its soft break "=" included (line end not counted).
constexpr size_t kMaxEncodedLine = 76;
constexpr char kHexDigits[] = "0123456789ABCDEF";

constexpr bool NeedsEscape(unsigned char c) { return c < 32 || c == '=' || c >= 128; }

constexpr std::array<int8_t, 256> MakeHexTable() {
  std::array<int8_t, 256> table{};
  for (auto& v : table) v = -1;
  for (int i = 0; i < 10; ++i) table['0' + i] = static_cast<int8_t>(i);
  for (int i = 0; i < 6; ++i) {
    table['A' + i] = static_cast<int8_t>(10 + i);
    table['a' + i] = static_cast<int8_t>(10 + i);
  }
  return table;
}
constexpr std::array<int8_t, 256> kHex = MakeHexTable();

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

// Writes the byte that the "=" at `s` stands for: an escape's byte when two hexadecimal
// digits follow, else the "=" itself; returns the input bytes used. No branch: whether an
// "=" is an escape depends on the data alone. s[1] and s[2] must be on the line.
inline size_t DecodeEquals(const unsigned char* s, char*& p) {
  const int hi = kHex[s[1]];
  const int lo = kHex[s[2]];
  const bool escape = (hi | lo) >= 0;
  *p++ = escape ? static_cast<char>(hi << 4 | lo) : '=';
  return escape ? 3 : 1;
}

// Bit k set when s[k] is "=" (count <= 64): eight bytes at a time, so that finding the
// escapes of a line does not wait on decoding them.
uint64_t EqualsMask(const unsigned char* s, size_t count) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kLow7 = kOnes * 0x7F;
  constexpr uint64_t kGather = 0x0102040810204080ULL;  // bit 8i to bit 56 + i
  uint64_t mask = 0;
  size_t k = 0;
  for (; k + 8 <= count; k += 8) {
    uint64_t word;
    std::memcpy(&word, s + k, 8);
    const uint64_t x = word ^ (kOnes * '=');
    const uint64_t zero = ~(((x & kLow7) + kLow7) | x) & (kOnes << 7);  // exact per byte
    mask |= ((zero >> 7) * kGather >> 56) << k;
  }
  for (; k < count; ++k) mask |= uint64_t{s[k] == '='} << k;
  return mask;
}

// Copies s[from, to) to p. Plain runs between escapes are short, too short for a call to
// memcpy; eight-byte moves may write past the run, never past the line's room, since the
// output never overtakes the input.
inline void CopyPlain(const unsigned char* s, size_t from, size_t to, size_t n, char*& p) {
  char* const stop = p + (to - from);
  for (; from + 8 <= n && from < to; from += 8, p += 8) std::memcpy(p, s + from, 8);
  for (; from < to; ++from) *p++ = static_cast<char>(s[from]);
  p = stop;
}

// Decodes one line into `out`: "=XX" escapes, a soft line loses its final "=", a hard line
// gets CR LF. An "=" needs two more characters on the line to be an escape.
void DecodeLine(std::string_view line, TBufferedOutput& out) {
  const bool soft = !line.empty() && line.back() == '=';
  if (soft) line.remove_suffix(1);
  char* p = out.Reserve(line.size() + 2);
  char* const begin = p;
  const auto* s = reinterpret_cast<const unsigned char*>(line.data());
  const size_t n = line.size();
  size_t pos = 0;  // the next byte to copy as it is
  for (size_t block = 0; block < n; block += 64) {
    for (uint64_t mask = EqualsMask(s + block, n - block < 64 ? n - block : 64); mask != 0;
         mask &= mask - 1) {
      // The digits of an escape are never "=", so every "=" found is at or after pos.
      const size_t at = block + static_cast<size_t>(__builtin_ctzll(mask));
      CopyPlain(s, pos, at, n, p);
      if (n - at >= 3) {
        pos = at + DecodeEquals(s + at, p);
      } else {
        *p++ = '=';
        pos = at + 1;
      }
    }
  }
  CopyPlain(s, pos, n, n, p);
  if (!soft) {
    *p++ = '\r';
    *p++ = '\n';
  }
  out.Commit(static_cast<size_t>(p - begin));
}

}  // namespace

TQuotedPrintable::TQuotedPrintable(TStream& stream, std::vector<std::string>& lines, TPump& pump)
    : stream_(&stream), encoded_(&lines), pump_(pump) {}

TQuotedPrintable::TQuotedPrintable(const std::vector<std::string>& lines, TStream& stream,
                                   TPump& pump)
    : stream_(&stream), lines_(&lines), pump_(pump) {}

TQuotedPrintable::TQuotedPrintable(TStream& input, int64_t start, int64_t size, TStream& output,
                                   TPump& pump)
    : stream_(&output), input_(&input), start_(start), size_(size), pump_(pump) {}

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
    TRangeLines lines(*input_, start_, size_);
    std::string_view line;
    bool started = false;
    size_t emptyLines = 0;  // held back until a line with text shows they are not the last
    while (!Cancel && lines.Next(line)) {
      if (line.empty()) {
        emptyLines += started ? 1 : 0;
        continue;
      }
      started = true;
      for (; emptyLines > 0; --emptyLines) out.Append("\r\n");
      DecodeLine(line, out);
      pump_.Pump();
    }
  }
  out.Flush();
}

}  // namespace kestrel
