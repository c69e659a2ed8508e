/*
 * Computes the checksum in stripes of 32 bytes, each feeding one 8-byte word to each of four
 * lanes. Add keeps an incomplete stripe in pending_ for the next call, EndText closes it with
 * padding, and Value folds lanes, total length and waiting bytes into one number.
 */
#include "store/copy_checksum.h"

#include <algorithm>
#include <cstring>

namespace kestrel {
namespace {

constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;

// `bits` must be 1 to 63, as a shift by 64 is undefined.
constexpr uint64_t Rotate(uint64_t v, int bits) { return (v << bits) | (v >> (64 - bits)); }

uint64_t Word(const unsigned char* at) {
  uint64_t v;
  // The copy allows any alignment; the word has the machine's byte order, and so does the checksum
  // depend on it.
  std::memcpy(&v, at, sizeof v);
  return v;
}

uint64_t Round(uint64_t lane, uint64_t word) { return Rotate(lane + word * kPrime2, 31) * kPrime1; }

}  // namespace

void TCopyChecksum::Stripe(const unsigned char* at) {
  for (size_t i = 0; i < lanes_.size(); ++i) lanes_[i] = Round(lanes_[i], Word(at + 8 * i));
}

void TCopyChecksum::Add(std::string_view bytes) {
  const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t left = bytes.size();
  total_ += left;
  if (pendingBytes_ > 0) {
    // With 20 bytes waiting and 50 new ones, 12 complete the stripe, 32 are taken directly and 6
    // wait.
    const size_t take = std::min(left, kStripe - pendingBytes_);
    std::memcpy(pending_.data() + pendingBytes_, at, take);
    pendingBytes_ += take;
    at += take;
    left -= take;
    // Going on would reset pendingBytes_ and lose the waiting bytes.
    if (pendingBytes_ < kStripe) return;
    Stripe(pending_.data());
    pendingBytes_ = 0;
  }
  for (; left >= kStripe; at += kStripe, left -= kStripe) Stripe(at);
  std::memcpy(pending_.data(), at, left);
  pendingBytes_ = left;
}

void TCopyChecksum::EndText() {
  // The end mark is a stripe of its own: the text's last bytes padded, then its length.
  std::memset(pending_.data() + pendingBytes_, 0, kStripe - pendingBytes_);
  // At most 31 bytes wait here, so the last byte is free for the count.
  pending_[kStripe - 1] = static_cast<unsigned char>(pendingBytes_);
  Stripe(pending_.data());
  pendingBytes_ = 0;
  // total_ runs on over all texts and is not reset.
  lanes_[0] = Round(lanes_[0], total_);
}

uint64_t TCopyChecksum::Value() const {
  // Works on a copy of the lanes, so Add may continue afterwards.
  uint64_t v = Rotate(lanes_[0], 1) + Rotate(lanes_[1], 7) + Rotate(lanes_[2], 12) + Rotate(lanes_[3], 18);
  v ^= total_ * kPrime1;
  for (size_t i = 0; i < pendingBytes_; ++i) v = Rotate(v ^ (pending_[i] * kPrime2), 11) * kPrime1;
  return v;
}

}  // namespace kestrel
