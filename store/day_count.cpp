/*
 * Converts between calendar days and day numbers by counting in 400-year eras of 146097 days, with
 * years that begin in March so that the leap day falls last. The local-time functions number the
 * day of a moment and add its time of day as a fraction.
 */
#include "store/day_count.h"

namespace kestrel {

namespace {
// Day 0 of the day count, 30 December 1899, counted from 1 January 1970.
constexpr int64_t kDayZeroFrom1970 = -25569;
constexpr double kSecondsPerDay = 86400.0;
}  // namespace

int64_t DayNumberOf(int64_t year, unsigned month, unsigned day) {
  year -= month <= 2;
  // Rounds down for negative years too: year -1 gives (-1 - 399) / 400 = -1, which keeps yoe
  // within 0..399.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yoe = static_cast<unsigned>(year - era * 400);
  // March is month 0 here: 1 April gives (153 * 1 + 2) / 5 + 1 - 1 = 31, the days of March.
  const unsigned doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468 - kDayZeroFrom1970;
}

void CalendarOfDay(int64_t dayNumber, int64_t& year, unsigned& month, unsigned& day) {
  const int64_t z = dayNumber + kDayZeroFrom1970 + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<int64_t>(yoe) + era * 400 + (month <= 2);
}

double LocalDayCount(std::time_t moment) {
  std::tm local{};
  localtime_r(&moment, &local);
  const int64_t day = DayNumberOf(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                  static_cast<unsigned>(local.tm_mday));
  const double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
  return static_cast<double>(day) + seconds / kSecondsPerDay;
}

double DayCountNow() { return LocalDayCount(std::time(nullptr)); }

}  // namespace kestrel
