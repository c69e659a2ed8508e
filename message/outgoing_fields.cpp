#include "message/outgoing_fields.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>

#include "text/text_bytes.h"

namespace kestrel {
namespace {

// Indexed by tm_wday, which counts from Sunday as 0, so the order must stay.
constexpr std::array<const char*, 7> kDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> kMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool IsDomainByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-';
}

bool IsUsableDomain(std::string_view domain) {
  if (domain.empty() || domain.front() == '.' || domain.back() == '.') return false;
  for (char c : domain) {
    if (!IsDomainByte(c)) return false;
  }
  return true;
}

// The text after the last "@" of the address, up to a closing ">" or blank.
std::string_view DomainOf(std::string_view fromValue) {
  size_t at = fromValue.rfind('@');
  if (at == std::string_view::npos) return {};
  std::string_view rest = fromValue.substr(at + 1);
  return rest.substr(0, std::min(rest.find_first_of("> \t"), rest.size()));
}

std::string HostName() {
  std::array<char, 256> buffer{};
  // The zeroed buffer and the byte held back keep the name terminated even if it is cut short.
  if (gethostname(buffer.data(), buffer.size() - 1) != 0) return "localhost";
  std::string name(buffer.data());
  return IsUsableDomain(name) ? name : "localhost";
}

}  // namespace

std::string MailDateText(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  long offsetMinutes = local.tm_gmtoff / 60;
  // The sign is taken first because division and remainder of a negative offset would both be
  // negative: -12600 seconds is -210 minutes, written "-0330".
  char sign = offsetMinutes < 0 ? '-' : '+';
  if (offsetMinutes < 0) offsetMinutes = -offsetMinutes;
  std::array<char, 64> text{};
  std::snprintf(text.data(), text.size(), "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                kDayNames[static_cast<size_t>(local.tm_wday) % 7], local.tm_mday,
                kMonthNames[static_cast<size_t>(local.tm_mon) % 12], local.tm_year + 1900,
                local.tm_hour, local.tm_min, local.tm_sec, sign, offsetMinutes / 60,
                offsetMinutes % 60);
  return text.data();
}

std::string NewMessageId(std::string_view fromValue) {
  // Time, process, a per-process counter and 64 random bits: unique across messages
  // written in the same microsecond, by several processes, and on several machines.
  static std::atomic<unsigned> counter{0};
  static std::mt19937_64 random{std::random_device{}()};
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
  std::string_view domain = DomainOf(fromValue);
  std::string host = IsUsableDomain(domain) ? std::string(domain) : HostName();
  std::array<char, 96> local{};
  std::snprintf(local.data(), local.size(), "%lld.%ld.%u.%016llx", static_cast<long long>(micros),
                static_cast<long>(getpid()), counter++, static_cast<unsigned long long>(random()));
  std::string id = "<";
  return id.append(local.data()).append("@").append(host).append(">");
}

}  // namespace kestrel
