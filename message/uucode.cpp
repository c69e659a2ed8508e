#include "message/uucode.h"

#include <array>

#include "message/codec_errors.h"
#include "message/codec_io.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/exception.h"

namespace kestrel {
namespace {

constexpr size_t kLineBytes = 45;
constexpr size_t kFullDataChars = 60;
constexpr uint8_t kInvalid = 0xFF;

// The grave accent stands for 0, "!" to "_" for 1 to 63.
constexpr char UUChar(uint32_t v) { return v == 0 ? '`' : static_cast<char>(32 + v); }

constexpr std::array<uint8_t, 256> MakeDecodeTable() {
  std::array<uint8_t, 256> table{};
  for (auto& v : table) v = kInvalid;
  for (uint32_t c = 33; c <= 95; ++c) table[c] = static_cast<uint8_t>(c - 32);
  table['`'] = 0;
  table[' '] = 0;  // what many encoders write for zero
  return table;
}
constexpr std::array<uint8_t, 256> kDecode = MakeDecodeTable();

// One line for n bytes (n <= 45) without its line end; returns its length.
size_t EncodeLine(const unsigned char* in, size_t n, char* out) {
  char* p = out;
  *p++ = UUChar(static_cast<uint32_t>(n));
  size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    const uint32_t v = uint32_t{in[i]} << 16 | uint32_t{in[i + 1]} << 8 | in[i + 2];
    p[0] = UUChar(v >> 18);
    p[1] = UUChar((v >> 12) & 63);
    p[2] = UUChar((v >> 6) & 63);
    p[3] = UUChar(v & 63);
    p += 4;
  }
  // n × 4 ÷ 3 + 1 data characters for a short line, the last carrying zero bits.
  const size_t dataChars = n == kLineBytes ? kFullDataChars : n * 4 / 3 + 1;
  const uint32_t v =
      (i < n ? uint32_t{in[i]} << 16 : 0) | (i + 1 < n ? uint32_t{in[i + 1]} << 8 : 0);
  for (size_t k = 0; static_cast<size_t>(p - out - 1) < dataChars; ++k) {
    *p++ = UUChar((v >> (18 - 6 * k)) & 63);
  }
  return static_cast<size_t>(p - out);
}

// Decodes one line (not empty) into `out` (room for 63 bytes); returns the byte count,
// or -1 on a character outside the alphabet.
long DecodeLine(std::string_view line, unsigned char* out) {
  const auto* s = reinterpret_cast<const unsigned char*>(line.data());
  for (unsigned char c : line) {
    if (kDecode[c] == kInvalid) return -1;
  }
  const size_t count = kDecode[s[0]];
  size_t dataChars = line.size() - 1;
  if (count == kLineBytes && dataChars > kFullDataChars) dataChars = kFullDataChars;
  // Missing data characters (trailing spaces lost in transit) count as zero bits.
  uint32_t bits = 0;
  int held = 0;
  size_t written = 0;
  for (size_t k = 0; written < count; ++k) {
    bits = (bits << 6 | (k < dataChars ? kDecode[s[1 + k]] : 0)) & 0xFFFFFF;
    held += 6;
    if (held >= 8) {
      held -= 8;
      out[written++] = static_cast<unsigned char>(bits >> held);
    }
  }
  return static_cast<long>(count);
}

}  // namespace

TUUCode::TUUCode(TStream& input, int64_t start, int64_t size, TStream& output, TDirection direction,
                 TPump& pump)
    : TTransferCodec(input, start, size, output, direction, kProgressStep, pump) {}

void TUUCode::Encode() {
  if (Direction() != kEncode) RaiseInternalError("TUUEncode.Encode on a decoder");
  Start();
  try {
    Cancel = false;
    TBufferedOutput out(output_);
    // A short last line is followed by the empty line "`" that ends the data.
    if (EncodeLines(kLineBytes, 62, EncodeLine, out) > 0) out.Append("`\r\n");
    out.Flush();
  } catch (...) {
    if (OnFinish) OnFinish(*this);
    throw;
  }
  Finish();
}

void TUUCode::Decode() {
  Start();
  try {
    Cancel = false;
    TRangeLines lines(input_, start_, size_);
    TBufferedOutput out(output_);
    const int64_t last = start_ + size_ - 1;
    int64_t written = 0;
    std::string_view line;
    bool first = true;
    while (lines.Next(line)) {
      const bool skip = first && line.substr(0, 5) == "begin";
      first = false;
      if (skip) continue;
      if (line.empty() || line == "end") break;
      auto* room = reinterpret_cast<unsigned char*>(out.Reserve(64));
      const long count = DecodeLine(line, room);
      if (count < 0)
        throw EUUInvalidCharacter(std::string(LoadText(text::kErrorInvalidUUEncodeCharacter)));
      out.Commit(static_cast<size_t>(count));
      written += count;
      LineDone(written, size_ + 1);
      if (Cancel || line == "`" || lines.Position() >= last) break;
    }
    out.Flush();
  } catch (...) {
    if (OnFinish) OnFinish(*this);
    throw;
  }
  Finish();
}

}  // namespace kestrel
