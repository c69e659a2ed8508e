/*
 * Turns a tab-separated table of mail providers into records and answers which servers an
 * address's domain uses. The built-in text is parsed once, on the first lookup, and kept; lookups
 * then scan it in row order. A domain without a row can be given to the guess functions, which
 * build host names from common prefixes. Host names pass the same check in table rows and in
 * guesses, and domains are lowered on both sides of a comparison.
 */
#include "transfer/mail_provider.h"

#include <charconv>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/exception.h"
#include "text/text_bytes.h"

namespace kestrel {
namespace {

// The table's text, made at build time from mail_providers.txt.
constexpr std::string_view kBuiltInTable =
#include "mail_providers_data.inc"
    ;

// One for the domains, three each for POP3 and SMTP (host, port, security), and one for the
// password kind.
constexpr size_t kFields = 8;
constexpr size_t kMaxHostBytes = 253;
constexpr size_t kMaxLabelBytes = 63;

// The parts are views into `text`, which must outlive them. Empty parts are kept, so empty text
// gives one empty part, not none.
std::vector<std::string_view> SplitOn(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    // At the last part `end` is npos and the count is huge; substr cuts it to what remains.
    parts.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool ParseSecurity(std::string_view text, TConnectionSecurity& security) {
  if (text == "TLS") security = TConnectionSecurity::kImplicitTls;
  else if (text == "STARTTLS") security = TConnectionSecurity::kStartTls;
  else if (text == "None") security = TConnectionSecurity::kNone;
  else return false;
  return true;
}

bool ParsePort(std::string_view text, uint16_t& port) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing characters: "995x" parses as 995 but stops before the "x".
  if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535)
    return false;
  port = static_cast<uint16_t>(value);
  return true;
}

bool ParsePlace(std::string_view host, std::string_view port, std::string_view security,
                TServerPlace& place) {
  if (!IsHostName(host)) return false;
  place.host = Lower(host);
  return ParsePort(port, place.port) && ParseSecurity(security, place.security);
}

bool ParsePassword(std::string_view text, TProviderPassword& password) {
  if (text == "login") password = TProviderPassword::kLogin;
  else if (text == "code") password = TProviderPassword::kAuthorizationCode;
  else if (text == "app") password = TProviderPassword::kAppPassword;
  else return false;
  return true;
}

bool ParseRow(std::string_view line, TMailProvider& provider) {
  const std::vector<std::string_view> fields = SplitOn(line, '\t');
  if (fields.size() != kFields) return false;
  // An empty domain field, or a stray comma as in "a.com,,b.com", yields an empty part, which
  // fails the host check and so the whole row.
  for (std::string_view domain : SplitOn(fields[0], ',')) {
    if (!IsHostName(domain)) return false;
    provider.domains.push_back(Lower(domain));
  }
  return ParsePlace(fields[1], fields[2], fields[3], provider.pop3) &&
         ParsePlace(fields[4], fields[5], fields[6], provider.smtp) &&
         ParsePassword(fields[7], provider.password);
}

bool IsLabelByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

std::vector<TServerPlace> Guesses(std::string_view domain,
                                  std::initializer_list<std::string_view> prefixes,
                                  std::initializer_list<TServerPlace> ports) {
  std::vector<TServerPlace> places;
  const std::string lower = Lower(domain);
  if (!IsHostName(lower)) return places;
  // Ports are the outer loop, so every prefix is tried on the first port before any on the second.
  for (const TServerPlace& port : ports) {
    for (std::string_view prefix : prefixes) {
      places.push_back({std::string(prefix) + lower, port.port, port.security});
    }
  }
  return places;
}

}  // namespace

std::vector<TMailProvider> ParseProviderTable(std::string_view text) {
  std::vector<TMailProvider> providers;
  int number = 0;
  for (std::string_view line : SplitOn(text, '\n')) {
    // Counted before comments and blank lines are skipped, so the number in the error is the
    // line's place in the text.
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    TMailProvider provider;
    if (!ParseRow(line, provider)) {
      throw Exception(LoadFormat(text::kErrorProviderTableLine, {number}));
    }
    providers.push_back(std::move(provider));
  }
  return providers;
}

const std::vector<TMailProvider>& ProviderTable() {
  // The table is never changed after this, so the pointers FindProvider returns stay valid until
  // the program exits.
  static const std::vector<TMailProvider> table = ParseProviderTable(kBuiltInTable);
  return table;
}

const TMailProvider* FindProvider(std::string_view domain) {
  const std::string lower = Lower(domain);
  for (const TMailProvider& provider : ProviderTable()) {
    for (const std::string& d : provider.domains) {
      // Only the whole domain matches, not a subdomain of it; if two rows name one domain, the
      // first wins.
      if (d == lower) return &provider;
    }
  }
  return nullptr;
}

bool IsHostName(std::string_view host) {
  if (host.empty() || host.size() > kMaxHostBytes) return false;
  for (std::string_view label : SplitOn(host, '.')) {
    if (label.empty() || label.size() > kMaxLabelBytes) return false;
    if (label.front() == '-' || label.back() == '-') return false;
    for (char c : label) {
      if (!IsLabelByte(c)) return false;
    }
  }
  return true;
}

std::string AddressDomain(std::string_view address) {
  const size_t at = address.rfind('@');
  if (at == std::string_view::npos) return {};
  std::string_view domain = TrimBlanks(address.substr(at + 1));
  if (!domain.empty() && domain.back() == '>') domain = TrimBlanks(domain.substr(0, domain.size() - 1));
  return Lower(domain);
}

std::vector<TServerPlace> GuessPOP3Servers(std::string_view domain) {
  return Guesses(domain, {"pop.", "pop3.", "mail."},
                 {{{}, 995, TConnectionSecurity::kImplicitTls},
                  {{}, 110, TConnectionSecurity::kStartTls}});
}

std::vector<TServerPlace> GuessSMTPServers(std::string_view domain) {
  return Guesses(domain, {"smtp.", "mail."},
                 {{{}, 465, TConnectionSecurity::kImplicitTls},
                  {{}, 587, TConnectionSecurity::kStartTls}});
}

}  // namespace kestrel
