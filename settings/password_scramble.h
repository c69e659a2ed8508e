#pragma once
// The reversible scrambling of a stored password: a random salt pair, then one pair of
// uppercase hexadecimal digits per byte, each chained to the one before it and mixed with
// the key. It only keeps a password from being read at a glance; the key is a random
// per-installation secret kept in an owner-only file (see password_store.h).

#include <string>
#include <string_view>

namespace kestrel {

// An empty text scrambles to an empty text. `key` must not be empty.
std::string ScramblePassword(std::string_view text, std::string_view key);
// Any pair that is missing or not hexadecimal makes the result empty.
std::string UnscramblePassword(std::string_view stored, std::string_view key);

}  // namespace kestrel
