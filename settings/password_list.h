#pragma once
// The passwords remembered for the rest of a run after a session that used them ended
// without an error. Never written to disk.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

struct TOnePassword {
  std::string host;
  std::string account;
  std::string password;
};

class TPasswordList {
 public:
  // The entry for (host, account), both compared exactly; nullptr when there is none.
  const TOnePassword* Find(std::string_view host, std::string_view account) const;
  // Replaces any entry for (host, account) by a new one at the end of the list.
  void Remember(std::string_view host, std::string_view account, std::string_view password);
  void Forget(std::string_view host, std::string_view account);
  // The remembered password, cut to maxLength bytes.
  std::optional<std::string> Lookup(std::string_view host, std::string_view account,
                                    size_t maxLength = 255) const;
  void Clear();

  size_t Count() const { return entries_.size(); }
  const TOnePassword& At(size_t i) const { return entries_[i]; }

 private:
  std::vector<TOnePassword> entries_;
};

}  // namespace kestrel
