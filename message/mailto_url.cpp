#include "message/mailto_url.h"

#include "message/mail_address.h"
#include "text/charset.h"
#include "text/text_bytes.h"

namespace kestrel {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = AsciiLower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "%XX" decoded; a "%" without two hex digits stays as it is. "+" is no blank in a mailto
// link.
std::string PercentDecoded(std::string_view text) {
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    const int high = text[i] == '%' && i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
    const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
    if (low < 0) {
      bytes += text[i];
      continue;
    }
    bytes += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return bytes;
}

// Decoded bytes in the system set: UTF-8 as the links are written, other bytes kept.
std::string SystemText(std::string_view encoded) {
  const std::string bytes = PercentDecoded(encoded);
  return charset::IsValidUtf8(bytes) ? charset::Utf8ToSystem(bytes) : bytes;
}

void AddAddresses(std::string_view encoded, std::vector<std::string>& target) {
  for (std::string& item : SplitAddressItems(SystemText(encoded))) target.push_back(std::move(item));
}

std::vector<std::string> BodyLines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\r' || text[i] == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += text[i];
    }
  }
  return lines;
}

}  // namespace

std::optional<TMailtoMessage> ParseMailto(std::string_view url) {
  constexpr std::string_view kScheme = "mailto:";
  if (!StartsWithNoCase(url, kScheme)) return std::nullopt;
  url.remove_prefix(kScheme.size());
  // A fragment is no part of the message.
  url = url.substr(0, url.find('#'));
  TMailtoMessage message;
  const size_t query = url.find('?');
  AddAddresses(url.substr(0, query), message.to);
  if (query == std::string_view::npos) return message;
  std::string_view fields = url.substr(query + 1);
  while (!fields.empty()) {
    const size_t amp = fields.find('&');
    const std::string_view field = fields.substr(0, amp);
    fields = amp == std::string_view::npos ? std::string_view() : fields.substr(amp + 1);
    const size_t equals = field.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string name = AsciiLowerCopy(PercentDecoded(field.substr(0, equals)));
    const std::string_view value = field.substr(equals + 1);
    if (name == "to") AddAddresses(value, message.to);
    else if (name == "cc") AddAddresses(value, message.cc);
    else if (name == "bcc") AddAddresses(value, message.bcc);
    else if (name == "subject") message.subject = SystemText(value);
    else if (name == "body") message.body = BodyLines(SystemText(value));
  }
  return message;
}

}  // namespace kestrel
