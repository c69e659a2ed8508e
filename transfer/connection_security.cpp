/*
 * Loads and stores the security, port and CA file of the POP3 and SMTP connections. The public
 * readers and writers only choose section and key names; ReadEndpoint and WriteEndpoint do the
 * work for both protocols. Reading never rejects a setting: bad text falls back to implicit TLS or
 * port 0.
 */
#include "transfer/connection_security.h"

#include "settings/ini_document.h"
#include "settings/setting_values.h"
#include "settings/setup_manager.h"
#include "text/text_bytes.h"

namespace kestrel {

namespace {

uint16_t ParsePort(std::string_view text) {
  std::optional<int32_t> value = ParseSettingInteger(text);
  // Checked before the narrowing cast, which would otherwise wrap: 66531 would become port 995.
  if (!value || *value < 0 || *value > 65535) return 0;
  return static_cast<uint16_t>(*value);
}

TSecureEndpoint ReadEndpoint(const TSetupManager& setup, std::string_view section,
                             std::string_view securityKey, std::string_view portKey) {
  TSecureEndpoint endpoint;
  endpoint.security = ParseConnectionSecurity(setup.ReadText(section, securityKey));
  endpoint.port = ParsePort(setup.ReadText(section, portKey));
  // The key is the same for both protocols, so in [Connection] POP3 and SMTP share one CA file and
  // the last write holds for both.
  endpoint.caFile = setup.ReadText(section, securitykey::kCAFile);
  return endpoint;
}

void WriteEndpoint(TSetupManager& setup, std::string_view section, std::string_view securityKey,
                   std::string_view portKey, const TSecureEndpoint& endpoint) {
  // All three keys change inside one Update call, so keep them together there.
  setup.Update([&](TIniDocument& ini) {
    ini.WriteString(section, securityKey, FormatConnectionSecurity(endpoint.security));
    ini.WriteInteger(section, portKey, endpoint.port);
    ini.WriteString(section, securitykey::kCAFile, endpoint.caFile);
  });
}

}  // namespace

TConnectionSecurity ParseConnectionSecurity(std::string_view value) {
  std::string_view text = TrimBlanks(value);
  if (EqualsNoCase(text, "STARTTLS")) return TConnectionSecurity::kStartTls;
  if (EqualsNoCase(text, "None")) return TConnectionSecurity::kNone;
  // A misspelling such as "Non" lands here too, so it cannot turn encryption off.
  return TConnectionSecurity::kImplicitTls;
}

std::string_view FormatConnectionSecurity(TConnectionSecurity security) {
  switch (security) {
    case TConnectionSecurity::kStartTls: return "STARTTLS";
    case TConnectionSecurity::kNone: return "None";
    case TConnectionSecurity::kImplicitTls: break;
  }
  // Must stay a word that ParseConnectionSecurity reads back as kImplicitTls.
  return "TLS";
}

TSecureEndpoint ReadPOP3Endpoint(const TSetupManager& setup, std::string_view section) {
  return ReadEndpoint(setup, section, securitykey::kPOP3Security, securitykey::kPOP3Port);
}

void WritePOP3Endpoint(TSetupManager& setup, std::string_view section,
                       const TSecureEndpoint& endpoint) {
  WriteEndpoint(setup, section, securitykey::kPOP3Security, securitykey::kPOP3Port, endpoint);
}

TSecureEndpoint ReadSMTPEndpoint(const TSetupManager& setup) {
  return ReadEndpoint(setup, section::kConnection, securitykey::kSMTPSecurity,
                      securitykey::kSMTPPort);
}

void WriteSMTPEndpoint(TSetupManager& setup, const TSecureEndpoint& endpoint) {
  WriteEndpoint(setup, section::kConnection, securitykey::kSMTPSecurity, securitykey::kSMTPPort,
                endpoint);
}

}  // namespace kestrel
