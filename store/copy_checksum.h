#pragma once
// A fast 64-bit checksum of a byte sequence fed in pieces of any size (the result does not
// depend on how the bytes are cut), for checking that a copy made out of sight (inside the
// kernel) holds the bytes of its source. It finds damage and mistakes, not forgeries.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kestrel {

class TCopyChecksum {
 public:
  void Add(std::string_view bytes);
  // Marks the end of one text, so that the same bytes cut into other texts differ.
  void EndText();
  uint64_t Value() const;

 private:
  static constexpr size_t kStripe = 32;  // four 8-byte lanes
  void Stripe(const unsigned char* at);

  std::array<uint64_t, 4> lanes_{0x9E3779B185EBCA87ull, 0xC2B2AE3D27D4EB4Full,
                                 0x165667B19E3779F9ull, 0x85EBCA77C2B2AE63ull};
  std::array<unsigned char, kStripe> pending_{};
  size_t pendingBytes_ = 0;
  uint64_t total_ = 0;
};

}  // namespace kestrel
