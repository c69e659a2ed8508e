#include "message/base64.h"

#include <array>

#include "message/codec_errors.h"
#include "message/codec_io.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/exception.h"

namespace kestrel {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kLineBytes = 57;

// Values of the decoding table besides the 64 sextets.
constexpr uint8_t kPad = 64;
constexpr uint8_t kBlank = 0x80;
constexpr uint8_t kInvalid = 0xFF;

constexpr std::array<uint8_t, 256> MakeDecodeTable() {
  std::array<uint8_t, 256> table{};
  for (auto& v : table) v = kInvalid;
  for (size_t i = 0; i < kAlphabet.size(); ++i)
    table[static_cast<uint8_t>(kAlphabet[i])] = static_cast<uint8_t>(i);
  table['='] = kPad;
  for (char c : {' ', '\t', '\r', '\n'}) table[static_cast<uint8_t>(c)] = kBlank;
  return table;
}
constexpr std::array<uint8_t, 256> kDecode = MakeDecodeTable();

// Two alphabet characters for each 12-bit value.
struct TPairTable {
  std::array<char, 8192> chars{};
  constexpr TPairTable() {
    for (size_t v = 0; v < 4096; ++v) {
      chars[2 * v] = kAlphabet[v >> 6];
      chars[2 * v + 1] = kAlphabet[v & 63];
    }
  }
};
constexpr TPairTable kPairs;

// Encodes n (< 57 or exactly 57) bytes as one line without its line end; returns its
// length.
size_t EncodeLine(const unsigned char* in, size_t n, char* out) {
  char* p = out;
  size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    const uint32_t v = uint32_t{in[i]} << 16 | uint32_t{in[i + 1]} << 8 | in[i + 2];
    const char* a = &kPairs.chars[2 * (v >> 12)];
    const char* b = &kPairs.chars[2 * (v & 4095)];
    p[0] = a[0];
    p[1] = a[1];
    p[2] = b[0];
    p[3] = b[1];
    p += 4;
  }
  const size_t rest = n - i;
  if (rest > 0) {
    const uint32_t v = uint32_t{in[i]} << 16 | (rest == 2 ? uint32_t{in[i + 1]} << 8 : 0);
    *p++ = kAlphabet[v >> 18];
    *p++ = kAlphabet[(v >> 12) & 63];
    *p++ = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    *p++ = '=';
  }
  return static_cast<size_t>(p - out);
}

// Bits carried from one line to the next: Base64 is one stream across line ends, so a
// line whose length is not a multiple of four continues on the next.
struct TDecodeState {
  uint32_t bits = 0;
  int held = 0;  // bits of `bits` not yet written (0, 2, 4 or 6)
};

// Decodes one line into `out` (room for line.size() × 3 ÷ 4 + 3 bytes), continuing from
// `state`; returns the byte count, or -1 on a character outside the alphabet. White space
// is skipped; "=" ends a group, dropping the bits it leaves over.
long DecodeLine(std::string_view line, TDecodeState& state, unsigned char* out) {
  const auto* s = reinterpret_cast<const unsigned char*>(line.data());
  const size_t n = line.size();
  unsigned char* p = out;
  size_t i = 0;
  while (i < n) {
    // Whole groups of four alphabet characters, the bulk of every line.
    if (state.held == 0) {
      for (; i + 4 <= n; i += 4) {
        const uint32_t a = kDecode[s[i]], b = kDecode[s[i + 1]], c = kDecode[s[i + 2]],
                       d = kDecode[s[i + 3]];
        if ((a | b | c | d) >= 64) break;
        const uint32_t v = a << 18 | b << 12 | c << 6 | d;
        p[0] = static_cast<unsigned char>(v >> 16);
        p[1] = static_cast<unsigned char>(v >> 8);
        p[2] = static_cast<unsigned char>(v);
        p += 3;
      }
      if (i >= n) break;
    }
    const uint8_t v = kDecode[s[i++]];
    if (v == kBlank) continue;
    if (v == kInvalid) return -1;
    if (v == kPad) {
      state = {};
      continue;
    }
    state.bits = (state.bits << 6 | v) & 0xFFF;
    state.held += 6;
    if (state.held >= 8) {
      state.held -= 8;
      *p++ = static_cast<unsigned char>(state.bits >> state.held);
    }
  }
  return static_cast<long>(p - out);
}

}  // namespace

TBase64::TBase64(TStream& input, int64_t start, int64_t size, TStream& output, TDirection direction,
                 TPump& pump)
    : TTransferCodec(input, start, size, output, direction, kProgressStep, pump) {}

void TBase64::Encode() {
  if (Direction() != kEncode) RaiseInternalError("TBase64.Encode on a decoder");
  Start();
  try {
    Cancel = false;
    TBufferedOutput out(output_);
    EncodeLines(kLineBytes, 78, EncodeLine, out);
    out.Flush();
  } catch (...) {
    if (OnFinish) OnFinish(*this);
    throw;
  }
  Finish();
}

void TBase64::Decode() {
  if (Direction() != kDecode) RaiseInternalError("TBase64.Decode on an encoder");
  Start();
  try {
    TRangeLines lines(input_, start_, size_);
    TBufferedOutput out(output_);
    const int64_t last = start_ + size_ - 1;
    int64_t written = 0;
    std::string_view line;
    TDecodeState state;
    while (lines.Next(line)) {
      // An empty line, or one of white space only, ends the data.
      if (line.find_first_not_of(" \t\r\n") == std::string_view::npos) break;
      unsigned char* room = reinterpret_cast<unsigned char*>(out.Reserve(line.size() / 4 * 3 + 3));
      const long count = DecodeLine(line, state, room);
      if (count < 0)
        throw EUUInvalidCharacter(std::string(LoadText(text::kErrorInvalidBase64Character)));
      out.Commit(static_cast<size_t>(count));
      written += count;
      LineDone(written, size_ + 1);
      if (Cancel || lines.Position() >= last) break;
    }
    out.Flush();
  } catch (...) {
    if (OnFinish) OnFinish(*this);
    throw;
  }
  Finish();
}

bool DecodeBase64Line(std::string_view line, std::string& out) {
  const size_t old = out.size();
  out.resize(old + line.size() / 4 * 3 + 3);
  TDecodeState state;
  const long count = DecodeLine(line, state, reinterpret_cast<unsigned char*>(out.data() + old));
  out.resize(count < 0 ? old : old + static_cast<size_t>(count));
  return count >= 0;
}

std::string EncodeBase64Text(std::string_view bytes) {
  std::string out;
  out.resize((bytes.size() + 2) / 3 * 4 + 4);
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t len = 0;
  for (size_t i = 0; i < bytes.size(); i += kLineBytes) {
    const size_t n = bytes.size() - i < kLineBytes ? bytes.size() - i : kLineBytes;
    len += EncodeLine(in + i, n, out.data() + len);
  }
  out.resize(len);
  return out;
}

}  // namespace kestrel
