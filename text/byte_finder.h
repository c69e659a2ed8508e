#pragma once
// A search for one byte string in many texts, byte by byte (not character by character):
// ASCII letters in either case when asked. It looks at sixteen positions at a time for two
// bytes of the string at once, the two that ordinary mail holds least often, so that a
// search over a whole mailbox costs little more than reading it; every candidate is then
// compared in full.

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrel {

class TByteFinder {
 public:
  // Each ASCII letter of the needle in either case when `ignoreCase`, byte by byte (also a
  // letter that follows a lead byte).
  TByteFinder(std::string_view needle, bool ignoreCase);
  // Each byte of the needle also as the bytes that differ from it only in the bits set in
  // the byte of `wildBits` at its place (as long as the needle): 0x20 takes a letter in
  // either case, 0x00 only the byte itself.
  TByteFinder(std::string_view needle, std::string_view wildBits);

  // Position of the first occurrence at or after `from`, npos when there is none (also
  // when `from` lies beyond the haystack); an empty needle is found at `from`.
  size_t Find(std::string_view haystack, size_t from = 0) const;
  // The byte of the needle that mail holds least often (in lower case when the case is
  // ignored); a text without it holds no match.
  char RarestByte() const { return needle_[firstAt_]; }

 private:
  bool MatchesAt(const char* at) const;
  // Find as built for AVX2, and as built for every x86-64 (chosen once, by the processor).
  size_t FindAvx2(std::string_view haystack, size_t from) const;
  size_t FindPlain(std::string_view haystack, size_t from) const;
  // The search itself, compiled into each of the two.
  size_t Scan(std::string_view haystack, size_t from) const;

  std::string needle_;    // with its wild bits set
  std::string wildBits_;  // empty when every byte must match exactly
  // The two bytes looked for first: their places in the needle, and each compared as
  // (byte | fold) == value.
  size_t firstAt_ = 0;
  size_t secondAt_ = 0;
  unsigned char firstFold_ = 0;
  unsigned char firstValue_ = 0;
  unsigned char secondFold_ = 0;
  unsigned char secondValue_ = 0;
};

}  // namespace kestrel
