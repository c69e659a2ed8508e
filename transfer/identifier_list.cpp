#include "transfer/identifier_list.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "transfer/socket_session.h"

namespace kestrel {

namespace {

// A reference is the block's number above its offset within the block.
constexpr unsigned kOffsetBits = 20;
constexpr size_t kBlockBytes = size_t{1} << kOffsetBits;
constexpr size_t kMaxBlocks = size_t{1} << (32 - kOffsetBits);
// The length before each identifier, 7 bits a byte, the last without its top bit.
constexpr size_t kMaxLengthBytes = 5;

size_t LengthBytes(size_t length) {
  size_t bytes = 1;
  for (; length >= 0x80; length >>= 7) ++bytes;
  return bytes;
}

}  // namespace

TIdentifierList::TIdentifierList(const std::vector<std::string>& identifiers) {
  refs_.reserve(identifiers.size());
  for (const std::string& identifier : identifiers) push_back(identifier);
}

TIdentifierList::TIdentifierList(std::initializer_list<std::string_view> identifiers) {
  for (std::string_view identifier : identifiers) push_back(identifier);
}

TIdentifierList::TIdentifierList(const TIdentifierList& other) { *this = other; }

TIdentifierList& TIdentifierList::operator=(const TIdentifierList& other) {
  if (this == &other) return *this;
  clear();
  refs_.reserve(other.size());
  for (std::string_view identifier : other) push_back(identifier);
  return *this;
}

TIdentifierList::~TIdentifierList() = default;

char* TIdentifierList::Room(size_t bytes) {
  if (blocks_.empty() || used_ + bytes > kBlockBytes) {
    if (blocks_.size() == kMaxBlocks) {
      throw EMailError(std::string(LoadText(text::kErrorTooManyIdentifiers)));
    }
    // A long identifier (a line of a hand-edited file) gets a block of its own size.
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(std::max(bytes, kBlockBytes)));
    used_ = 0;
  }
  char* room = blocks_.back().get() + used_;
  used_ += bytes;
  return room;
}

TIdentifierList::TRef TIdentifierList::Store(std::string_view identifier) {
  const size_t lengthBytes = LengthBytes(identifier.size());
  char* room = Room(lengthBytes + identifier.size());
  const TRef ref = static_cast<TRef>(((blocks_.size() - 1) << kOffsetBits) |
                                     static_cast<size_t>(room - blocks_.back().get()));
  size_t length = identifier.size();
  for (; length >= 0x80; length >>= 7) *room++ = static_cast<char>(0x80 | (length & 0x7F));
  *room++ = static_cast<char>(length);
  if (!identifier.empty()) std::memcpy(room, identifier.data(), identifier.size());
  return ref;
}

std::string_view TIdentifierList::View(TRef ref) const {
  const char* at = blocks_[ref >> kOffsetBits].get() + (ref & (kBlockBytes - 1));
  size_t length = 0;
  for (unsigned shift = 0; shift < 7 * kMaxLengthBytes; shift += 7) {
    const auto byte = static_cast<unsigned char>(*at++);
    length |= static_cast<size_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) break;
  }
  return {at, length};
}

void TIdentifierList::clear() {
  refs_.clear();
  blocks_.clear();
  used_ = 0;
}

TIdentifierList::operator std::vector<std::string>() const {
  return std::vector<std::string>(begin(), end());
}

bool operator==(const TIdentifierList& list, const std::vector<std::string>& plain) {
  if (list.size() != plain.size()) return false;
  for (size_t i = 0; i < plain.size(); ++i) {
    if (list[i] != plain[i]) return false;
  }
  return true;
}

namespace {

// Slots for `count` references at most two thirds full: a table of a million costs 6 MB,
// and one just past a power of two costs no more than one just below it.
size_t SlotsFor(size_t count) { return std::max<size_t>(16, count + count / 2 + 1); }

}  // namespace

TIdentifierIndex::TIdentifierIndex(const TIdentifierList& pool, size_t expected)
    : pool_(pool), slots_(SlotsFor(expected), TIdentifierList::kNoRef) {}

TIdentifierIndex TIdentifierIndex::OfList(const TIdentifierList& list) {
  TIdentifierIndex index(list, list.size());
  for (size_t i = 0; i < list.size(); ++i) index.Insert(list.RefAt(i));
  return index;
}

size_t TIdentifierIndex::SlotOf(std::string_view identifier) const {
  return std::hash<std::string_view>{}(identifier) % slots_.size();
}

size_t TIdentifierIndex::NextSlot(size_t slot) const {
  return slot + 1 == slots_.size() ? 0 : slot + 1;
}

void TIdentifierIndex::Insert(TIdentifierList::TRef ref) {
  if ((count_ + 1) * 3 > slots_.size() * 2) Grow();
  for (size_t slot = SlotOf(pool_.View(ref));; slot = NextSlot(slot)) {
    if (slots_[slot] == TIdentifierList::kNoRef) {
      slots_[slot] = ref;
      ++count_;
      return;
    }
  }
}

TIdentifierList::TRef TIdentifierIndex::Find(std::string_view identifier) const {
  for (size_t slot = SlotOf(identifier);; slot = NextSlot(slot)) {
    const TIdentifierList::TRef ref = slots_[slot];
    if (ref == TIdentifierList::kNoRef || pool_.View(ref) == identifier) return ref;
  }
}

void TIdentifierIndex::Grow() {
  std::vector<TIdentifierList::TRef> old(SlotsFor(count_ * 2), TIdentifierList::kNoRef);
  old.swap(slots_);
  count_ = 0;
  for (TIdentifierList::TRef ref : old) {
    if (ref != TIdentifierList::kNoRef) Insert(ref);
  }
}

}  // namespace kestrel
