#pragma once
// Message identifiers held compactly, as a server with a million messages gives a million
// of them: the bytes of each identifier are stored once in a pool of fixed blocks (which
// never move, so growing costs no copy of what is there) and known by a 32-bit reference.
// A list is a sequence of references into its own pool; the POP3 session also keeps in the
// same pool the identifiers the server listed, so that a message fetched and recorded as
// known costs its identifier once.

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

class TIdentifierList {
 public:
  using TRef = uint32_t;
  static constexpr TRef kNoRef = UINT32_MAX;

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;
    const_iterator() = default;
    const_iterator(const TIdentifierList* list, size_t index) : list_(list), index_(index) {}
    std::string_view operator*() const { return (*list_)[index_]; }
    const_iterator& operator++() {
      ++index_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++index_;
      return before;
    }
    bool operator==(const const_iterator& other) const { return index_ == other.index_; }

   private:
    const TIdentifierList* list_ = nullptr;
    size_t index_ = 0;
  };
  using iterator = const_iterator;
  using value_type = std::string_view;

  TIdentifierList() = default;
  TIdentifierList(const std::vector<std::string>& identifiers);  // NOLINT: a plain list converts
  TIdentifierList(std::initializer_list<std::string_view> identifiers);
  TIdentifierList(TIdentifierList&&) noexcept = default;
  TIdentifierList& operator=(TIdentifierList&&) noexcept = default;
  TIdentifierList(const TIdentifierList& other);
  TIdentifierList& operator=(const TIdentifierList& other);
  ~TIdentifierList();

  // The bytes into the pool, not into the list; raises EMailError past 4 GB of them.
  TRef Store(std::string_view identifier);
  std::string_view View(TRef ref) const;
  // The stored identifier at the end of the list.
  void Add(TRef ref) { refs_.push_back(ref); }
  void push_back(std::string_view identifier) { Add(Store(identifier)); }

  size_t size() const { return refs_.size(); }
  bool empty() const { return refs_.empty(); }
  std::string_view operator[](size_t index) const { return View(refs_[index]); }
  TRef RefAt(size_t index) const { return refs_[index]; }
  void reserve(size_t count) { refs_.reserve(count); }
  // Empties the list and its pool.
  void clear();
  template <class TPredicate>
  void EraseIf(TPredicate drop) {
    std::erase_if(refs_, [&](TRef ref) { return drop(View(ref)); });
  }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, refs_.size()}; }

  operator std::vector<std::string>() const;  // NOLINT: for callers that want plain strings
  friend bool operator==(const TIdentifierList& list, const std::vector<std::string>& plain);

 private:
  char* Room(size_t bytes);

  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t used_ = 0;  // bytes used in the last block
  std::vector<TRef> refs_;
};

// Finds identifiers among stored ones of a list's pool: an open-addressed table of their
// references (4 bytes a slot, at most two thirds full), compared by the pool's bytes.
class TIdentifierIndex {
 public:
  explicit TIdentifierIndex(const TIdentifierList& pool, size_t expected = 0);
  // Every identifier of the list.
  static TIdentifierIndex OfList(const TIdentifierList& list);
  void Insert(TIdentifierList::TRef ref);
  // The reference of an equal stored identifier, or kNoRef.
  TIdentifierList::TRef Find(std::string_view identifier) const;
  bool Contains(std::string_view identifier) const {
    return Find(identifier) != TIdentifierList::kNoRef;
  }

 private:
  size_t SlotOf(std::string_view identifier) const;
  size_t NextSlot(size_t slot) const;
  void Grow();

  const TIdentifierList& pool_;
  std::vector<TIdentifierList::TRef> slots_;
  size_t count_ = 0;
};

}  // namespace kestrel
