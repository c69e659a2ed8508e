#include "settings/password_list.h"

#include <algorithm>

namespace kestrel {

const TOnePassword* TPasswordList::Find(std::string_view host, std::string_view account) const {
  for (const TOnePassword& entry : entries_) {
    if (entry.host == host && entry.account == account) return &entry;
  }
  return nullptr;
}

void TPasswordList::Remember(std::string_view host, std::string_view account, std::string_view password) {
  Forget(host, account);
  entries_.push_back({std::string(host), std::string(account), std::string(password)});
}

void TPasswordList::Forget(std::string_view host, std::string_view account) {
  std::erase_if(entries_, [&](const TOnePassword& e) { return e.host == host && e.account == account; });
}

std::optional<std::string> TPasswordList::Lookup(std::string_view host, std::string_view account,
                                                 size_t maxLength) const {
  const TOnePassword* entry = Find(host, account);
  if (!entry) return std::nullopt;
  return entry->password.substr(0, maxLength);
}

void TPasswordList::Clear() { entries_.clear(); }

}  // namespace kestrel
