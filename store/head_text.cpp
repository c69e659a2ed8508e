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
  bool large;  // one large page of its own (MapLargePage)
};

namespace {

// Bytes of text in a pool's first block at least (some hundreds of heads; more when the pool is
// told how many heads come); each further block is twice as large, up to one large page (the
// block's bookkeeping included), which is then mapped on a large page of its own so that it
// fills with one fault.
constexpr size_t kFirstPoolBlock = 16 * 1024;
constexpr size_t kLargestPoolBlock = kLargePageBytes - sizeof(THeadTextBlock);
// A block being filled by a pool counts this many owners more than it has, so that no
// text made from it (and copied or destroyed meanwhile) can free it before the pool has
// counted them all.
constexpr uint32_t kFillingOwners = 1u << 31;

THeadTextBlock* NewBlock(size_t bytes, uint32_t owners) {
  const size_t total = sizeof(THeadTextBlock) + bytes;
  if (total != kLargePageBytes) return new (::operator new(total)) THeadTextBlock{{owners}, false};
  return new (MapLargePage()) THeadTextBlock{{owners}, true};
}

void Drop(THeadTextBlock* block, uint32_t owners) {
  if (block->owners.fetch_sub(owners, std::memory_order_acq_rel) == owners) {
    const bool large = block->large;
    block->~THeadTextBlock();
    if (large)
      UnmapLargePage(block);
    else
      ::operator delete(block);
  }
}

}  // namespace

THeadText::THeadText(const THeadText& other) : size_(other.size_) {
  std::memcpy(store_, other.store_, kInPlace);
  if (Shared()) Block()->owners.fetch_add(1, std::memory_order_relaxed);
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
    std::memcpy(reinterpret_cast<char*>(block + 1), text.data(), text.size());
    made.Point(block, sizeof *block, text.size());
  }
  return *this = std::move(made);
}

void THeadText::Keep(std::string_view text) {
  char bytes[kInPlace] = {};  // first, as the text may lie in the block being released
  if (!text.empty()) std::memcpy(bytes, text.data(), text.size());
  Release();
  std::memcpy(store_, bytes, kInPlace);
  size_ = static_cast<uint32_t>(text.size());
}

void THeadText::LeaveBlock() { Drop(Block(), 1); }

std::ostream& operator<<(std::ostream& out, const THeadText& text) { return out << text.View(); }

THeadTextPool::~THeadTextPool() { Seal(); }

void THeadTextPool::NextBlock(size_t bytes) {
  const size_t had = capacity_ - std::min(capacity_, sizeof(THeadTextBlock));
  const size_t first = std::max(kFirstPoolBlock, firstBlock_);
  const size_t next = std::max(std::min(std::max(first, 2 * had), kLargestPoolBlock), bytes);
  Seal();
  block_ = NewBlock(next, kFillingOwners);
  used_ = sizeof(THeadTextBlock);
  capacity_ = used_ + next;
}

void THeadTextPool::Seal() {
  if (block_ == nullptr) return;
  // Nothing is placed in a sealed block any more.
  if (block_->large) TrimLargePage(block_, used_);
  Drop(block_, kFillingOwners - handedOut_);
  block_ = nullptr;
  used_ = capacity_ = 0;
  handedOut_ = 0;
}

}  // namespace kestrel
