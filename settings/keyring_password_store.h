#pragma once
// The desktop keyring (the freedesktop Secret Service, through libsecret).

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kestrel {

class TKeyring {
 public:
  // A keyring that answers on the session bus, or nullptr when there is none.
  static std::unique_ptr<TKeyring> Connect();

  // false when the keyring refused.
  bool Store(std::string_view host, std::string_view account, std::string_view password);
  // nullopt when no password is stored (or the keyring failed).
  std::optional<std::string> Lookup(std::string_view host, std::string_view account);
  void Clear(std::string_view host, std::string_view account);

 private:
  TKeyring() = default;
};

}  // namespace kestrel
