#pragma once
// The text type of a header entry's address and subject: a read-only text that keeps up to
// 12 bytes in place and longer ones in a shared block, so that loading a mailbox's heads
// puts the texts of many heads into one block (THeadTextPool) instead of allocating for
// each. Copies share the block (counted atomically, like the owners of a shared pointer);
// assigning gives the text a block of its own. It reads as a std::string_view and converts
// to std::string.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>

namespace kestrel {

struct THeadTextBlock;

class alignas(8) THeadText {
 public:
  THeadText() = default;
  THeadText(const THeadText& other);
  THeadText(THeadText&& other) noexcept : size_(other.size_) {
    std::memcpy(store_, other.store_, kInPlace);
    other.size_ = 0;
  }
  THeadText& operator=(const THeadText& other);
  THeadText& operator=(THeadText&& other) noexcept;
  // A copy of `text` (a std::string or a quoted text converts).
  THeadText& operator=(std::string_view text);
  ~THeadText() { Release(); }

  std::string_view View() const { return {data(), size_}; }
  operator std::string_view() const { return View(); }
  operator std::string() const { return std::string(View()); }
  const char* data() const {
    return Shared() ? reinterpret_cast<const char*>(Block()) + Offset() : store_;
  }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  char back() const { return View().back(); }

  friend bool operator==(const THeadText& a, const THeadText& b) { return a.View() == b.View(); }
  friend bool operator==(const THeadText& a, std::string_view b) { return a.View() == b; }
  friend std::string operator+(std::string a, const THeadText& b) { return a.append(b.View()); }
  friend std::ostream& operator<<(std::ostream& out, const THeadText& text);

 private:
  friend class THeadTextPool;
  static constexpr size_t kInPlace = 12;

  bool Shared() const { return size_ > kInPlace; }
  THeadTextBlock* Block() const {
    THeadTextBlock* block;
    std::memcpy(&block, store_, sizeof block);
    return block;
  }
  // Where the bytes begin, counted from the start of the block.
  uint32_t Offset() const {
    uint32_t offset;
    std::memcpy(&offset, store_ + sizeof(THeadTextBlock*), sizeof offset);
    return offset;
  }
  void Point(THeadTextBlock* block, uint32_t offset, size_t size) {
    std::memcpy(store_, &block, sizeof block);
    std::memcpy(store_ + sizeof block, &offset, sizeof offset);
    size_ = static_cast<uint32_t>(size);
  }
  // Holds `text` (at most kInPlace bytes) in place.
  void Keep(std::string_view text);
  void Release() {
    if (Shared()) LeaveBlock();
    size_ = 0;
  }
  void LeaveBlock();

  char store_[kInPlace] = {};  // the bytes, or the block and the offset in it
  uint32_t size_ = 0;
};

// Makes texts for many heads at once, placing the longer ones one after another in blocks
// that the texts share.
class THeadTextPool {
 public:
  THeadTextPool() = default;
  // For about `heads` heads: the first block is sized for their texts (up to a large page).
  explicit THeadTextPool(size_t heads) : firstBlock_(heads * kBytesPerHead) {}
  ~THeadTextPool();
  THeadTextPool(const THeadTextPool&) = delete;
  THeadTextPool& operator=(const THeadTextPool&) = delete;

  void Make(std::string_view text, THeadText& into) {
    if (text.size() <= THeadText::kInPlace) return into.Keep(text);
    if (capacity_ - used_ < text.size()) NextBlock(text.size());
    CopyText(reinterpret_cast<char*>(block_) + used_, text);
    into.Release();
    into.Point(block_, static_cast<uint32_t>(used_), text.size());
    used_ += text.size();
    ++handedOut_;
  }

 private:
  // Copies a text longer than kInPlace: those of up to 64 bytes (as nearly all heads' are)
  // in overlapping pieces of 8 or 16 bytes, where a call or a string instruction would
  // cost more than the copy.
  static void CopyText(char* to, std::string_view text) {
    const char* from = text.data();
    const size_t n = text.size();
    if (n <= 16) {
      std::memcpy(to, from, 8);
      std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n <= 32) {
      std::memcpy(to, from, 16);
      std::memcpy(to + n - 16, from + n - 16, 16);
    } else if (n <= 64) {
      std::memcpy(to, from, 32);
      std::memcpy(to + n - 32, from + n - 32, 32);
    } else {
      std::memcpy(to, from, n);
    }
  }
  // Seals the block being filled and starts one with room for `bytes` more.
  void NextBlock(size_t bytes);
  void Seal();

  // The texts of a head take about this many bytes in a block.
  static constexpr size_t kBytesPerHead = 32;

  size_t firstBlock_ = 0;
  THeadTextBlock* block_ = nullptr;
  size_t used_ = 0, capacity_ = 0;  // offsets from the block's start
  uint32_t handedOut_ = 0;          // texts placed in block_ so far
};

}  // namespace kestrel
