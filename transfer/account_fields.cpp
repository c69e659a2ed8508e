#include "transfer/account_fields.h"

#include "text/text_bytes.h"

namespace kestrel {
namespace {

struct TUserHost {
  std::string_view user;
  std::string_view host;
};

// Split at the first at-sign; an address without one is all user.
TUserHost Split(std::string_view address) {
  const size_t at = address.find('@');
  if (at == std::string_view::npos) return {address, {}};
  return {address.substr(0, at), address.substr(at + 1)};
}

// One host field: whether it still holds what the old address gave, and then what the
// new one gives, with the provider's port and security. False when it stays.
bool FollowHost(std::string& host, TSecureEndpoint& endpoint, std::string_view oldHost,
                const TServerPlace* oldPlace, std::string_view newHost,
                const TServerPlace* newPlace) {
  const bool fromProvider = oldPlace != nullptr && EqualsNoCase(host, oldPlace->host);
  if (!EqualsNoCase(host, oldHost) && !fromProvider) return false;
  if (newPlace != nullptr) {
    host = newPlace->host;
    endpoint.security = newPlace->security;
    endpoint.port = newPlace->port;
    return true;
  }
  host = std::string(newHost);
  // The old provider's port and security mean nothing to another server.
  if (fromProvider) {
    endpoint.security = TConnectionSecurity::kImplicitTls;
    endpoint.port = 0;
  }
  return true;
}

}  // namespace

const TMailProvider* FollowAddress(std::string_view oldAddress, std::string_view newAddress,
                                   TServerFields& fields) {
  if (oldAddress == newAddress) return nullptr;
  const TUserHost before = Split(oldAddress);
  const TUserHost after = Split(newAddress);
  const TMailProvider* oldProvider = before.host.empty() ? nullptr : FindProvider(before.host);
  const TMailProvider* newProvider = after.host.empty() ? nullptr : FindProvider(after.host);
  if (EqualsNoCase(fields.account, before.user)) fields.account = std::string(after.user);
  const bool smtp = FollowHost(fields.smtpHost, fields.smtp, before.host, oldProvider ? &oldProvider->smtp : nullptr,
             after.host, newProvider ? &newProvider->smtp : nullptr);
  const bool pop3 = FollowHost(fields.pop3Host, fields.pop3, before.host, oldProvider ? &oldProvider->pop3 : nullptr,
             after.host, newProvider ? &newProvider->pop3 : nullptr);
  return newProvider != nullptr && (smtp || pop3) ? newProvider : nullptr;
}

std::string AccountName(std::string_view typed) { return std::string(typed.substr(0, typed.find('@'))); }

}  // namespace kestrel
