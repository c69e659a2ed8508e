#pragma once
// The text type of a header entry's address and subject: a read-only text that keeps up to
// 12 bytes in place and longer ones in a shared block, so that loading a mailbox's heads
// puts the texts of many heads into one block (THeadTextPool) instead of allocating for
// each. Copies share the block (counted atomically, like the owners of a shared pointer);
// assigning gives the text a block of its own. It reads as a std::string_view and converts
// to std::string.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace kestrel {

struct THeadTextBlock;

class alignas(8) THeadText {
 public:
  THeadText() = default;
  THeadText(const THeadText& other);
  THeadText(THeadText&& other) noexcept;
  THeadText& operator=(const THeadText& other);
  THeadText& operator=(THeadText&& other) noexcept;
  // A copy of `text` (a std::string or a quoted text converts).
  THeadText& operator=(std::string_view text);
  ~THeadText();

  std::string_view View() const { return {data(), size_}; }
  operator std::string_view() const { return View(); }
  operator std::string() const { return std::string(View()); }
  const char* data() const;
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
  THeadTextBlock* Block() const;
  uint32_t Offset() const;
  void Point(THeadTextBlock* block, uint32_t offset, size_t size);
  // Holds `text` (at most kInPlace bytes) in place.
  void Keep(std::string_view text);
  void Release();

  char store_[kInPlace] = {};  // the bytes, or the block and the offset in it
  uint32_t size_ = 0;
};

// Makes texts for many heads at once, placing the longer ones one after another in blocks
// that the texts share.
class THeadTextPool {
 public:
  THeadTextPool() = default;
  ~THeadTextPool();
  THeadTextPool(const THeadTextPool&) = delete;
  THeadTextPool& operator=(const THeadTextPool&) = delete;

  void Make(std::string_view text, THeadText& into);

 private:
  void Seal();

  THeadTextBlock* block_ = nullptr;
  size_t used_ = 0, capacity_ = 0;
  uint32_t handedOut_ = 0;  // texts placed in block_ so far
};

}  // namespace kestrel
