#include "store/head_text.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <new>
#include <ostream>
#include <stdexcept>

#include "store/large_pages.h"

namespace kestrel {

struct THeadTextBlock {
  std::atomic<uint32_t> owners;
  bool large;  // a pool's block of one large page, allocated on its boundary
  char* Bytes() { return reinterpret_cast<char*>(this + 1); }
};

namespace {

// Bytes of text in a pool's first block (some hundreds of heads); each further block is
// twice as large, up to one large page (the block's bookkeeping included), which is then
// allocated on a large page's boundary so that it fills with a few faults.
constexpr size_t kFirstPoolBlock = 16 * 1024;
constexpr size_t kLargestPoolBlock = kLargePageBytes - sizeof(THeadTextBlock);
constexpr std::align_val_t kLargeAlignment{kLargePageBytes};
// A block being filled by a pool counts this many owners more than it has, so that no
// text made from it (and copied or destroyed meanwhile) can free it before the pool has
// counted them all.
constexpr uint32_t kFillingOwners = 1u << 31;

THeadTextBlock* NewBlock(size_t bytes, uint32_t owners) {
  const size_t total = sizeof(THeadTextBlock) + bytes;
  if (total != kLargePageBytes) return new (::operator new(total)) THeadTextBlock{{owners}, false};
  void* memory = ::operator new(total, kLargeAlignment);
  PreferLargePages(memory, total);
  return new (memory) THeadTextBlock{{owners}, true};
}

void Drop(THeadTextBlock* block, uint32_t owners) {
  if (block->owners.fetch_sub(owners, std::memory_order_acq_rel) == owners) {
    const bool large = block->large;
    block->~THeadTextBlock();
    if (large)
      ::operator delete(block, kLargeAlignment);
    else
      ::operator delete(block);
  }
}

}  // namespace

THeadText::THeadText(const THeadText& other) : size_(other.size_) {
  std::memcpy(store_, other.store_, kInPlace);
  if (Shared()) Block()->owners.fetch_add(1, std::memory_order_relaxed);
}

THeadText::THeadText(THeadText&& other) noexcept : size_(other.size_) {
  std::memcpy(store_, other.store_, kInPlace);
  other.size_ = 0;
}

THeadText& THeadText::operator=(const THeadText& other) {
  if (this != &other) {
    THeadText copy(other);
    *this = std::move(copy);
  }
  return *this;
}

THeadText& THeadText::operator=(THeadText&& other) noexcept {
  if (this != &other) {
    Release();
    std::memcpy(store_, other.store_, kInPlace);
    size_ = other.size_;
    other.size_ = 0;
  }
  return *this;
}

THeadText& THeadText::operator=(std::string_view text) {
  if (text.size() > std::numeric_limits<uint32_t>::max()) throw std::length_error("THeadText");
  if (text.size() <= kInPlace) {
    Keep(text);
    return *this;
  }
  THeadText made;
  {
    THeadTextBlock* block = NewBlock(text.size(), 1);
    std::memcpy(block->Bytes(), text.data(), text.size());
    made.Point(block, 0, text.size());
  }
  return *this = std::move(made);
}

THeadText::~THeadText() { Release(); }

const char* THeadText::data() const { return Shared() ? Block()->Bytes() + Offset() : store_; }

THeadTextBlock* THeadText::Block() const {
  THeadTextBlock* block;
  std::memcpy(&block, store_, sizeof block);
  return block;
}

uint32_t THeadText::Offset() const {
  uint32_t offset;
  std::memcpy(&offset, store_ + sizeof(THeadTextBlock*), sizeof offset);
  return offset;
}

void THeadText::Point(THeadTextBlock* block, uint32_t offset, size_t size) {
  std::memcpy(store_, &block, sizeof block);
  std::memcpy(store_ + sizeof block, &offset, sizeof offset);
  size_ = static_cast<uint32_t>(size);
}

void THeadText::Keep(std::string_view text) {
  char bytes[kInPlace] = {};  // first, as the text may lie in the block being released
  if (!text.empty()) std::memcpy(bytes, text.data(), text.size());
  Release();
  std::memcpy(store_, bytes, kInPlace);
  size_ = static_cast<uint32_t>(text.size());
}

void THeadText::Release() {
  if (Shared()) Drop(Block(), 1);
  size_ = 0;
}

std::ostream& operator<<(std::ostream& out, const THeadText& text) { return out << text.View(); }

THeadTextPool::~THeadTextPool() { Seal(); }

void THeadTextPool::Make(std::string_view text, THeadText& into) {
  if (text.size() <= THeadText::kInPlace) {
    into.Keep(text);
    return;
  }
  if (capacity_ - used_ < text.size()) {
    const size_t next = std::min(std::max(kFirstPoolBlock, 2 * capacity_), kLargestPoolBlock);
    Seal();
    capacity_ = std::max(next, text.size());
    block_ = NewBlock(capacity_, kFillingOwners);
  }
  std::memcpy(block_->Bytes() + used_, text.data(), text.size());
  into.Release();
  into.Point(block_, static_cast<uint32_t>(used_), text.size());
  used_ += text.size();
  ++handedOut_;
}

void THeadTextPool::Seal() {
  if (block_ != nullptr) Drop(block_, kFillingOwners - handedOut_);
  block_ = nullptr;
  used_ = capacity_ = 0;
  handedOut_ = 0;
}

}  // namespace kestrel
