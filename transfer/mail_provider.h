#pragma once
// The servers of an address's provider. A small table of what the large providers publish
// for mail programs (kept as data in mail_providers.txt) gives the POP3 and SMTP hosts,
// ports and security of a domain, and whether the provider wants an authorization code or
// an app password in place of the account's own password. Other domains get the usual
// guesses, TLS first, for a connection test to try.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/connection_security.h"

namespace kestrel {

// One server a connection could use.
struct TServerPlace {
  std::string host;
  uint16_t port = 0;
  TConnectionSecurity security = TConnectionSecurity::kImplicitTls;
  bool operator==(const TServerPlace&) const = default;
};

// What a provider asks for in the password field.
enum class TProviderPassword : uint8_t {
  kLogin,              // the account's own password
  kAuthorizationCode,  // a code made in the provider's web settings (授权码)
  kAppPassword,        // an app password made in the account's security settings
};

struct TMailProvider {
  std::vector<std::string> domains;  // lower case
  TServerPlace pop3;
  TServerPlace smtp;
  TProviderPassword password = TProviderPassword::kLogin;
};

// The rows of a provider table (the form of mail_providers.txt). Raises Exception naming
// the line of the first row that does not parse.
std::vector<TMailProvider> ParseProviderTable(std::string_view text);
// The table built into the program.
const std::vector<TMailProvider>& ProviderTable();
// The provider of `domain` (letter case ignored), or null.
const TMailProvider* FindProvider(std::string_view domain);

// A host name as DNS allows it: labels of letters, digits and inner hyphens, joined by
// dots, 253 bytes at most.
bool IsHostName(std::string_view host);
// The domain of an address: what follows its last at-sign, blanks and a closing ">"
// removed, in lower case; empty when there is none.
std::string AddressDomain(std::string_view address);

// The places to try for a domain no provider row names, in order: TLS ports first, then
// STARTTLS; never a place without TLS.
std::vector<TServerPlace> GuessPOP3Servers(std::string_view domain);
std::vector<TServerPlace> GuessSMTPServers(std::string_view domain);

}  // namespace kestrel
