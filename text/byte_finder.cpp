#include "text/byte_finder.h"

#include <cstdint>
#include <cstring>

#include "text/text_bytes.h"

namespace kestrel {
namespace {

constexpr size_t kNone = std::string_view::npos;

// Thirty-two bytes as one value: one vector register where the processor has AVX2, two
// elsewhere (SSE2 on every x86-64), a loop of bytes on a machine without vectors.
using TBlock = unsigned char __attribute__((vector_size(32)));
// No block passes through a call: the AVX2 form of the search and its plain one would pass
// it in different ways.
constexpr size_t kBlockSize = sizeof(TBlock);
using TWords = uint64_t __attribute__((vector_size(kBlockSize)));

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// How often mail holds a byte, letters of both cases together: the place in this list,
// the most frequent first (English text, then what quoted-printable, Base64 and header
// lines are made of: the hexadecimal letters come early); a byte not listed is rarer.
int Frequency(char c) {
  constexpr std::string_view kByFrequency =
      " e=\r\n0123456789tacdbfoinsrhl.,:;-/uymgpw<>@\"'_()?+!vkxjqz";
  const size_t at = kByFrequency.find(AsciiLower(c));
  return at == kNone ? -1 : static_cast<int>(kByFrequency.size() - at);
}

}  // namespace

namespace {

// The wild bits that take the needle's ASCII letters in either case.
std::string LetterCaseBits(std::string_view needle, bool ignoreCase) {
  std::string bits(needle.size(), '\0');
  for (size_t i = 0; i < needle.size() && ignoreCase; ++i) {
    if (IsAsciiLetter(needle[i])) bits[i] = 0x20;
  }
  return bits;
}

}  // namespace

TByteFinder::TByteFinder(std::string_view needle, bool ignoreCase)
    : TByteFinder(needle, LetterCaseBits(needle, ignoreCase)) {}

TByteFinder::TByteFinder(std::string_view needle, std::string_view wildBits)
    : needle_(needle), wildBits_(wildBits) {
  for (size_t i = 0; i < needle_.size(); ++i)
    needle_[i] = static_cast<char>(needle_[i] | wildBits_[i]);
  if (wildBits_.find_first_not_of('\0') == std::string::npos) wildBits_.clear();
  if (needle_.empty()) return;
  // The rarest byte, then the rarest of the others: among bytes as frequent as each other
  // the one farthest from the first (a line end two places after another is rarer than one
  // right after it).
  for (size_t i = 1; i < needle_.size(); ++i) {
    if (Frequency(needle_[i]) < Frequency(needle_[firstAt_])) firstAt_ = i;
  }
  const auto distance = [&](size_t i) { return i > firstAt_ ? i - firstAt_ : firstAt_ - i; };
  const auto rarer = [&](size_t i, size_t than) {
    const int a = Frequency(needle_[i]), b = Frequency(needle_[than]);
    return a < b || (a == b && distance(i) > distance(than));
  };
  secondAt_ = firstAt_ == 0 && needle_.size() > 1 ? 1 : 0;
  for (size_t i = 0; i < needle_.size(); ++i) {
    if (i != firstAt_ && rarer(i, secondAt_)) secondAt_ = i;
  }
  const auto fold = [&](size_t i) {
    return static_cast<unsigned char>(wildBits_.empty() ? 0 : wildBits_[i]);
  };
  firstFold_ = fold(firstAt_);
  secondFold_ = fold(secondAt_);
  firstValue_ = static_cast<unsigned char>(needle_[firstAt_]);
  secondValue_ = static_cast<unsigned char>(needle_[secondAt_]);
}

bool TByteFinder::MatchesAt(const char* at) const {
  if (wildBits_.empty()) return std::memcmp(at, needle_.data(), needle_.size()) == 0;
  for (size_t i = 0; i < needle_.size(); ++i) {
    if ((at[i] | wildBits_[i]) != needle_[i]) return false;
  }
  return true;
}

[[gnu::always_inline]] inline size_t TByteFinder::Scan(std::string_view haystack,
                                                       size_t from) const {
  const size_t size = needle_.size();
  if (from > haystack.size()) return kNone;
  if (size == 0) return from;
  if (size > haystack.size() - from) return kNone;
  const size_t last = haystack.size() - size;  // the last place a match may start
  const char* const data = haystack.data();
  size_t at = from;
  // A block of starts at a time, while both bytes of all of them lie in the haystack.
  for (; at <= last && last - at >= kBlockSize - 1; at += kBlockSize) {
    TBlock first, second;
    std::memcpy(&first, data + at + firstAt_, kBlockSize);
    std::memcpy(&second, data + at + secondAt_, kBlockSize);
    // A byte with a vector stands for that byte in every place.
    const auto hits =
        ((first | firstFold_) == firstValue_) & ((second | secondFold_) == secondValue_);
    // The same bits as four words, kept in registers.
    const auto words = reinterpret_cast<TWords>(hits);
    if ((words[0] | words[1] | words[2] | words[3]) == 0) continue;
    for (size_t i = 0; i < kBlockSize; ++i) {
      if (hits[i] != 0 && MatchesAt(data + at + i)) return at + i;
    }
  }
  for (; at <= last; ++at) {
    if ((static_cast<unsigned char>(data[at + firstAt_]) | firstFold_) == firstValue_ &&
        MatchesAt(data + at)) {
      return at;
    }
  }
  return kNone;
}

size_t TByteFinder::Find(std::string_view haystack, size_t from) const {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2 ? FindAvx2(haystack, from) : FindPlain(haystack, from);
}

__attribute__((target("avx2"))) size_t TByteFinder::FindAvx2(std::string_view haystack,
                                                             size_t from) const {
  return Scan(haystack, from);
}

size_t TByteFinder::FindPlain(std::string_view haystack, size_t from) const {
  return Scan(haystack, from);
}

}  // namespace kestrel
