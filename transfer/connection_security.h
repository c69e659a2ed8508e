#pragma once
// How a mail connection is protected, and where that choice lives in the settings file.
// Every connection has a security (implicit TLS, STARTTLS, or none) and a port (0 = the
// security's usual port). TLS is the default: a password only crosses the network in the
// clear when the user chose a connection without it.

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrel {

class TSetupManager;

enum class TConnectionSecurity : uint8_t {
  kImplicitTls = 0,  // TLS from the first byte (POP3 995, SMTP 465)
  kStartTls = 1,     // plain greeting, then STLS / STARTTLS; required: no upgrade, no login
  kNone = 2,         // plain text throughout
};

// Settings values: "TLS", "STARTTLS", "None" (compared without letter case). Anything
// else, an empty value included, reads as TLS.
TConnectionSecurity ParseConnectionSecurity(std::string_view value);
std::string_view FormatConnectionSecurity(TConnectionSecurity security);

// Keys of the settings file (in [Connection] for the default connection, in
// [Connection<n>] for the further ones; [Connection] alone holds the SMTP keys).
namespace securitykey {
inline constexpr std::string_view kPOP3Security = "POP3Security";
inline constexpr std::string_view kPOP3Port = "POP3Port";
inline constexpr std::string_view kSMTPSecurity = "SMTPSecurity";
inline constexpr std::string_view kSMTPPort = "SMTPPort";
inline constexpr std::string_view kCAFile = "CAFile";
}  // namespace securitykey

// One connection's protection as read from its settings section.
struct TSecureEndpoint {
  TConnectionSecurity security = TConnectionSecurity::kImplicitTls;
  uint16_t port = 0;   // 0: the security's usual port
  std::string caFile;  // PEM file of further trusted CAs beside the system's store; may be empty
  bool operator==(const TSecureEndpoint&) const = default;
};

// POP3Security, POP3Port and CAFile of `section` ("Connection" or "Connection<n>"). A port
// that is not a number from 0 to 65535 reads as 0.
TSecureEndpoint ReadPOP3Endpoint(const TSetupManager& setup, std::string_view section);
void WritePOP3Endpoint(TSetupManager& setup, std::string_view section,
                       const TSecureEndpoint& endpoint);
// SMTPSecurity, SMTPPort and CAFile of [Connection].
TSecureEndpoint ReadSMTPEndpoint(const TSetupManager& setup);
void WriteSMTPEndpoint(TSetupManager& setup, const TSecureEndpoint& endpoint);

}  // namespace kestrel
