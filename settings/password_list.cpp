/*
 * Holds the passwords in a vector searched from the front, with host, account and protocol
 * together as the key. Remember goes through Forget first, so a key has at most one entry and
 * Find's first match is the only one.
 */
#include "settings/password_list.h"

#include <algorithm>

namespace kestrel {

// The result points into the vector, so it must not be used after a later Remember, Forget or
// Clear.
const TOnePassword* TPasswordList::Find(std::string_view host, std::string_view account,
                                        std::string_view protocol) const {
  for (const TOnePassword& entry : entries_) {
    if (entry.host == host && entry.account == account && entry.protocol == protocol) return &entry;
  }
  return nullptr;
}

void TPasswordList::Remember(std::string_view host, std::string_view account,
                             std::string_view password, std::string_view protocol) {
  Forget(host, account, protocol);
  entries_.push_back(
      {std::string(host), std::string(account), std::string(password), std::string(protocol)});
}

void TPasswordList::Forget(std::string_view host, std::string_view account,
                           std::string_view protocol) {
  std::erase_if(entries_, [&](const TOnePassword& e) {
    return e.host == host && e.account == account && e.protocol == protocol;
  });
}

std::optional<std::string> TPasswordList::Lookup(std::string_view host, std::string_view account,
                                                 size_t maxLength,
                                                 std::string_view protocol) const {
  const TOnePassword* entry = Find(host, account, protocol);
  if (!entry) return std::nullopt;
  // The cut counts bytes, not characters; a password remembered as empty gives an empty string,
  // not nullopt.
  return entry->password.substr(0, maxLength);
}

void TPasswordList::Clear() { entries_.clear(); }

}  // namespace kestrel
