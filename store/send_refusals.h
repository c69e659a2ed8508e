#pragma once
// The replies with which servers refused outbox messages for good, kept beside the outbox
// in "<base>.RFS" so that the user can read why a message did not go (the index record has
// no room for them, and its format stays as it is). One line per message: its number, a
// space and the reply, whose own line breaks stand as " / ". The file goes when its last
// reply does.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

class TSendRefusals {
 public:
  // Reads the replies kept for the mailbox at `basePath`; none when there is no file.
  explicit TSendRefusals(const std::string& basePath);

  // The reply that refused message `number`; empty when none is kept.
  std::string Find(int32_t number) const;
  // Keeps `reply` for `number` in place of any earlier one, or forgets it when `reply` is
  // empty; the file is rewritten atomically when that changes it.
  void Set(int32_t number, std::string_view reply);
  // True when no reply is kept.
  bool Empty() const { return replies_.empty(); }
  // Forgets the replies of messages that are no longer among `present` (deleted ones).
  void Retain(const std::vector<int32_t>& present);

 private:
  void Write() const;

  std::string path_;
  std::map<int32_t, std::string> replies_;
};

}  // namespace kestrel
