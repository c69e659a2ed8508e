#include "addressbook/nickname_index.h"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <optional>

#include "addressbook/address_entries.h"
#include "store/file_handle.h"
#include "text/text_bytes.h"

namespace kestrel {
namespace {

// What tells whether an index file is still the one an index was read from: the file's
// identity, size and times (a change made in place keeps the size), and, for this
// process's own changes, which may fall within one tick of the file times, its count of
// store writes.
struct TIndexFileState {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{}, changed{};
  uint64_t writes = 0;

  static std::optional<TIndexFileState> Of(const std::string& fileName) {
    const uint64_t writes = StoreWritesSoFar();
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0) return std::nullopt;
    return TIndexFileState{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, writes};
  }
  bool operator==(const TIndexFileState& o) const {
    return writes == o.writes && device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
           changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
  }
};

struct TKeptIndex {
  TIndexFileState state;
  std::shared_ptr<const TNicknameIndex> index;
};

// Folded as EqualsNoCase compares: a-z as A-Z, the second byte of a two-byte character
// as it is.
std::string Folded(std::string_view nickname) { return AsciiUpperCopy(nickname); }

}  // namespace

TNicknameIndex::TNicknameIndex(TAddressBox& book) {
  LoadEntryHeads(book, heads_);
  first_.reserve(heads_.size());
  for (size_t i = 0; i < heads_.size(); ++i) first_.try_emplace(Folded(heads_[i].Nickname), i);
}

const TAddressHead* TNicknameIndex::Find(std::string_view nickname) const {
  const auto it = first_.find(Folded(nickname));
  return it == first_.end() ? nullptr : &heads_[it->second];
}

std::vector<const TAddressHead*> TNicknameIndex::StartingWith(std::string_view prefix) const {
  std::vector<const TAddressHead*> found;
  for (const TAddressHead& head : heads_) {
    if (StartsWithNoCase(head.Nickname, prefix)) found.push_back(&head);
  }
  return found;
}

std::shared_ptr<const TNicknameIndex> NicknameIndexOf(TAddressBox& book) {
  static std::mutex guard;
  static std::map<std::string, TKeptIndex> kept;
  const std::string& name = book.IndexFileName();
  const std::optional<TIndexFileState> state = TIndexFileState::Of(name);
  {
    std::lock_guard<std::mutex> lock(guard);
    auto it = kept.find(name);
    if (it != kept.end() && state && it->second.state == *state) return it->second.index;
    if (it != kept.end()) kept.erase(it);
  }
  // Read outside the guard; a file that cannot be read raises here, as a scan would.
  auto index = std::make_shared<const TNicknameIndex>(book);
  if (state) {
    std::lock_guard<std::mutex> lock(guard);
    kept.insert_or_assign(name, TKeptIndex{*state, index});
  }
  return index;
}

}  // namespace kestrel
