#pragma once
// The passwords remembered for the rest of a run after a session that used them ended
// without an error. Never written to disk.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

// The protocols whose passwords are kept apart: a POP3 and an SMTP login on the same host
// and account are two passwords.
inline constexpr std::string_view kPop3Protocol = "pop3";
inline constexpr std::string_view kSmtpProtocol = "smtp";

struct TOnePassword {
  std::string host;
  std::string account;
  std::string password;
  std::string protocol = std::string(kPop3Protocol);
};

class TPasswordList {
 public:
  // The entry for (host, account) of the protocol, both compared exactly; nullptr when
  // there is none.
  const TOnePassword* Find(std::string_view host, std::string_view account,
                           std::string_view protocol = kPop3Protocol) const;
  // Replaces any entry for (host, account) of the protocol by a new one at the end.
  void Remember(std::string_view host, std::string_view account, std::string_view password,
                std::string_view protocol = kPop3Protocol);
  void Forget(std::string_view host, std::string_view account,
              std::string_view protocol = kPop3Protocol);
  // The remembered password, cut to maxLength bytes.
  std::optional<std::string> Lookup(std::string_view host, std::string_view account,
                                    size_t maxLength = 255,
                                    std::string_view protocol = kPop3Protocol) const;
  void Clear();

  size_t Count() const { return entries_.size(); }
  const TOnePassword& At(size_t i) const { return entries_[i]; }

 private:
  std::vector<TOnePassword> entries_;
};

}  // namespace kestrel
