#include "message/quoted_printable_simd.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>
#endif

namespace kestrel {

#if defined(__x86_64__)
namespace {

// For each mask of eight bytes, the positions of the bytes it keeps, in order, one to a
// byte: the shuffle that packs the kept bytes to the front; for the low half of sixteen
// bytes and for the high half.
struct TPackTable {
  std::array<uint64_t, 256> low{};
  std::array<uint64_t, 256> high{};
  constexpr TPackTable() {
    for (unsigned mask = 0; mask < 256; ++mask) {
      uint64_t positions = 0;
      unsigned kept = 0;
      for (unsigned i = 0; i < 8; ++i) {
        if ((mask >> i & 1) != 0) positions |= uint64_t{i} << (8 * kept++);
      }
      low[mask] = positions;
      high[mask] = positions + 0x0808080808080808ULL;
    }
  }
};
constexpr TPackTable kPack;

// Loaded from kFirstLanes + 16 - k: the first k of sixteen lanes set.
alignas(16) constexpr unsigned char kFirstLanes[32] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Sixteen bytes of text with, for each, whether it is a hexadecimal digit (nonzero) and
// its value as one.
struct TBlock {
  __m128i text;
  __m128i digit;
  __m128i value;
};

__attribute__((target("ssse3"))) TBlock LoadBlock(const unsigned char* s) {
  const __m128i nibble = _mm_set1_epi8(0x0F);
  // By high and low nibble: 1 for "0" to "9", 2 for "A" to "F" and "a" to "f"; a byte is
  // a digit when the classes of its two nibbles meet.
  const __m128i highClass = _mm_setr_epi8(0, 0, 0, 1, 2, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m128i lowClass = _mm_setr_epi8(1, 3, 3, 3, 3, 3, 3, 1, 1, 1, 0, 0, 0, 0, 0, 0);
  // Added to the low nibble for a digit's value.
  const __m128i highValue = _mm_setr_epi8(0, 0, 0, 0, 9, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  const __m128i high = _mm_and_si128(_mm_srli_epi16(text, 4), nibble);
  const __m128i low = _mm_and_si128(text, nibble);
  return {text, _mm_and_si128(_mm_shuffle_epi8(highClass, high), _mm_shuffle_epi8(lowClass, low)),
          _mm_and_si128(_mm_add_epi8(low, _mm_shuffle_epi8(highValue, high)), nibble)};
}

// Sixteen bytes a step, whatever they hold: an escape is an "=" whose next two bytes are
// digits, wherever it lies, so each step finds its escapes on its own; digits of an
// escape at the end of one step that lie in the next are carried over as lanes to drop.
__attribute__((target("ssse3,popcnt"))) char* DecodeSsse3(const unsigned char*& s,
                                                          const unsigned char* end, char* out) {
  if (s >= end) return out;
  const __m128i equals = _mm_set1_epi8('=');
  const __m128i lineFeed = _mm_set1_epi8('\n');
  const __m128i zero = _mm_setzero_si128();
  const unsigned char* at = s;
  TBlock block = LoadBlock(at);
  unsigned carried = 0;  // lanes of this step that are digits of the last step's escape
  for (;;) {
    const size_t left = static_cast<size_t>(end - at);
    const TBlock next = LoadBlock(at + 16);
    const __m128i digitPair = _mm_min_epu8(_mm_alignr_epi8(next.digit, block.digit, 1),
                                           _mm_alignr_epi8(next.digit, block.digit, 2));
    // Both digits must lie in the text.
    const size_t inText = left < 2 ? 0 : left - 2 < 16 ? left - 2 : 16;
    const __m128i isEscape = _mm_and_si128(
        _mm_andnot_si128(_mm_cmpeq_epi8(digitPair, zero), _mm_cmpeq_epi8(block.text, equals)),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kFirstLanes + 16 - inText)));
    const __m128i byte =
        _mm_or_si128(_mm_slli_epi16(_mm_alignr_epi8(next.value, block.value, 1), 4),
                     _mm_alignr_epi8(next.value, block.value, 2));
    const __m128i decoded =
        _mm_or_si128(_mm_and_si128(isEscape, byte), _mm_andnot_si128(isEscape, block.text));
    const unsigned escapes = static_cast<unsigned>(_mm_movemask_epi8(isEscape));
    const unsigned digits = escapes << 1 | escapes << 2 | carried;
    carried = digits >> 16;
    // The lanes of the text up to the first LF (no digit, so no escape runs across it).
    const unsigned inRange = left < 16 ? (1u << left) - 1 : 0xFFFF;
    const unsigned lineFeeds =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block.text, lineFeed))) & inRange;
    const unsigned taken = lineFeeds != 0 ? (lineFeeds & (0u - lineFeeds)) - 1 : inRange;
    const unsigned keep = ~digits & taken;
    const __m128i packed =
        _mm_shuffle_epi8(decoded, _mm_set_epi64x(static_cast<long long>(kPack.high[keep >> 8]),
                                                 static_cast<long long>(kPack.low[keep & 0xFF])));
    const unsigned lowKept = static_cast<unsigned>(__builtin_popcount(keep & 0xFF));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), packed);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + lowKept), _mm_unpackhi_epi64(packed, packed));
    out += lowKept + static_cast<unsigned>(__builtin_popcount(keep >> 8));
    if (lineFeeds != 0) {
      s = at + __builtin_ctz(lineFeeds);
      return out;
    }
    if (left <= 16) {
      s = end;
      return out;
    }
    at += 16;
    block = next;
  }
}

}  // namespace

TQuotedPrintableLine QuotedPrintableSimdDecoder() {
  static const bool can = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
  return can ? DecodeSsse3 : nullptr;
}

#else

TQuotedPrintableLine QuotedPrintableSimdDecoder() { return nullptr; }

#endif

}  // namespace kestrel
