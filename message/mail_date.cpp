#include "message/mail_date.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <optional>
#include <string>

#include "text/text_bytes.h"
#include "store/day_count.h"

namespace kestrel {
namespace {

constexpr std::string_view kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// A token keeps at most this many characters.
constexpr size_t kTokenLimit = 20;

// Reads the characters up to `stop` (or the end) and moves past the stop character.
std::string_view NextToken(std::string_view& rest, std::string_view stops) {
  const size_t at = rest.find_first_of(stops);
  std::string_view token = rest.substr(0, at);
  rest.remove_prefix(at == std::string_view::npos ? rest.size() : at + 1);
  return token.substr(0, kTokenLimit);
}

std::optional<int> ToInt(std::string_view token) {
  int value = 0;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (ec != std::errc() || end != token.data() + token.size() || token.empty()) {
    return std::nullopt;
  }
  return value;
}

std::optional<int> MonthOf(std::string_view token) {
  for (int m = 0; m < 12; ++m) {
    if (EqualsNoCase(token, kMonths[m])) return m + 1;
  }
  return std::nullopt;
}

std::optional<TDateParts> ParseParts(std::string_view value) {
  const size_t digit = value.find_first_of("0123456789");
  if (digit == std::string_view::npos) return std::nullopt;
  std::string_view rest = value.substr(digit);
  const std::optional<int> day = ToInt(NextToken(rest, " "));
  const std::optional<int> month = MonthOf(NextToken(rest, " "));
  const std::string_view yearToken = NextToken(rest, " ");
  std::optional<int> year = ToInt(yearToken);
  const std::optional<int> hour = ToInt(NextToken(rest, ":"));
  // Seconds are optional: the minute ends at the next ":" or blank.
  const std::optional<int> minute = ToInt(NextToken(rest, ": "));
  if (!day || !month || !year || !hour || !minute) return std::nullopt;
  // Years of two or three digits as RFC 5322 reads them: 00 to 49 are 2000 to 2049, 50 to
  // 99 and three digits are 1900 on; 50 to 99 stay two-digit, as the index keeps them.
  if (yearToken.size() == 2 && *year < 50) *year += 2000;
  if (yearToken.size() == 3) *year += 1900;
  TDateParts parts{*year, *month, *day, *hour, *minute, 0};
  if (parts.year > 1900 && parts.year < 2000) parts.year -= 1900;
  return parts;
}

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

bool IsValidDateParts(const TDateParts& p) {
  return p.year >= 1 && p.year <= 9999 && p.month >= 1 && p.month <= 12 && p.day >= 1 &&
         p.day <= DaysInMonth(p.year, p.month) && p.hour >= 0 && p.hour < 24 && p.minute >= 0 &&
         p.minute < 60 && p.second >= 0 && p.second < 60;
}

double EncodeDateTime(const TDateParts& p) {
  const int64_t days =
      DayNumberOf(p.year, static_cast<unsigned>(p.month), static_cast<unsigned>(p.day));
  return static_cast<double>(days) + (p.hour * 3600 + p.minute * 60 + p.second) / 86400.0;
}

TDateParts DecodeDateTime(double dateTime) {
  // A date read from a damaged index may be anything; it shows as day 0.
  constexpr double kLastDay = 2958465;  // 31 December 9999
  if (!std::isfinite(dateTime) || dateTime < -kLastDay || dateTime > kLastDay) dateTime = 0;
  // floor and lround in integers, exact for these magnitudes: a listing decodes a date
  // for every row.
  auto dayPart = static_cast<int64_t>(dateTime);
  if (static_cast<double>(dayPart) > dateTime) --dayPart;
  const double secondPart = (dateTime - static_cast<double>(dayPart)) * 86400.0;
  auto seconds = static_cast<long>(secondPart);
  if (secondPart - static_cast<double>(seconds) >= 0.5) ++seconds;
  if (seconds >= 86400) {
    seconds -= 86400;
    dayPart += 1;
  }
  TDateParts p;
  int64_t year = 0;
  unsigned month = 0;
  unsigned day = 0;
  CalendarOfDay(dayPart, year, month, day);
  p.year = static_cast<int>(year);
  p.month = static_cast<int>(month);
  p.day = static_cast<int>(day);
  p.hour = static_cast<int>(seconds / 3600);
  p.minute = static_cast<int>(seconds / 60 % 60);
  p.second = static_cast<int>(seconds % 60);
  return p;
}

TDateParts NowParts() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, 0};
}

double ParseMailDate(std::string_view value, const TDateParts& fallback) {
  const std::optional<TDateParts> parts = ParseParts(value);
  // A date that names no day of the calendar is as unusable as a malformed one; it must
  // not keep a message from being received or shown.
  if (parts && IsValidDateParts(*parts)) return EncodeDateTime(*parts);
  TDateParts now = fallback;
  now.second = 0;
  return EncodeDateTime(now);
}

double ParseMailDate(std::string_view value) { return ParseMailDate(value, NowParts()); }

}  // namespace kestrel
