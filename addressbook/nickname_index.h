#pragma once
// The nicknames of an address book, read in one scan of its index file and kept while the
// file stays as it was: what the recipient lookup reads, and what address completion can
// read. There is one index per book (per index file), shared by every TAddressBox on it;
// a change to the index file (its size, times or identity), and any write of this process
// to the store, make the next use read it again.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "addressbook/address_note.h"
#include "store/idx_file.h"

namespace kestrel {

class TNicknameIndex {
 public:
  // Reads the present entries' heads; raises what reading the book raises.
  explicit TNicknameIndex(TAddressBox& book);

  // The head of the first entry in file order whose nickname equals `nickname` ignoring
  // the case of ASCII letters; nullptr when there is none.
  const TAddressHead* Find(std::string_view nickname) const;
  // The entries whose nickname starts with `prefix` ignoring ASCII case, in file order.
  std::vector<const TAddressHead*> StartingWith(std::string_view prefix) const;
  // Every present entry, in file order.
  const std::vector<TAddressHead>& Heads() const { return heads_; }

 private:
  std::vector<TAddressHead> heads_;
  std::unordered_map<std::string, size_t> first_;  // folded nickname -> its first entry
};

// The index of the book as its index file is now: the one kept from an earlier use when
// the file has not changed since, else a new one. Raises what reading the book raises.
std::shared_ptr<const TNicknameIndex> NicknameIndexOf(TAddressBox& book);

}  // namespace kestrel
