#pragma once
// The server fields of the options dialog as they follow the e-mail address. When the
// address changes, each of the account and the two host fields that still holds what the
// old address gave it (its user, its host, or its provider's host) takes what the new
// address gives; a field the user typed otherwise stays. An address at a known provider
// gives the provider's hosts, ports and security in place of its bare host.

#include <string>
#include <string_view>

#include "transfer/connection_security.h"
#include "transfer/mail_provider.h"

namespace kestrel {

struct TServerFields {
  std::string account;
  std::string smtpHost;
  std::string pop3Host;
  TSecureEndpoint smtp;
  TSecureEndpoint pop3;
};

// Applies the change from `oldAddress` to `newAddress` (nothing when they are equal) and
// returns the provider of the new address when it filled a host field from it.
const TMailProvider* FollowAddress(std::string_view oldAddress, std::string_view newAddress,
                                   TServerFields& fields);

// The account part of what was typed into an account field: everything before the first
// at-sign.
std::string AccountName(std::string_view typed);

}  // namespace kestrel
