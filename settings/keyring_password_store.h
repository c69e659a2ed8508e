#pragma once
// The desktop keyring (the freedesktop Secret Service, through libsecret). Each entry is
// named by host, account and protocol ("pop3" or "smtp"), so that a POP3 and an SMTP login
// on the same host and account never share one. Entries written before the protocol was
// part of the name are read once, stored again under both protocols (the entry served
// both) and removed.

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
  bool Store(std::string_view host, std::string_view account, std::string_view protocol,
             std::string_view password);
  // nullopt when no password is stored (or the keyring failed).
  std::optional<std::string> Lookup(std::string_view host, std::string_view account,
                                    std::string_view protocol);
  void Clear(std::string_view host, std::string_view account, std::string_view protocol);

  // Stores an entry the way earlier versions did (host and account only); for the tests
  // of the move to the new names.
  bool StoreWithoutProtocol(std::string_view host, std::string_view account,
                            std::string_view password);

 private:
  TKeyring() = default;
  std::optional<std::string> MoveOldEntry(const std::string& host, const std::string& account);
};

}  // namespace kestrel
