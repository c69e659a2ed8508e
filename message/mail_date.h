#pragma once
// Dates of mail headers as the date-time of the mailbox index: a double counting days
// since 30 December 1899, the time of day as fraction added to the day (so the day is the
// floor of the value, also before 1899). Years keep the two-digit form the index uses:
// 1901..1999 are stored as 1..99, later years with four digits.

#include <string_view>

namespace kestrel {

struct TDateParts {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The date-time of a Date value such as "Mon, 21 Dec 1996 10:30:00 +0800": day, month
// name (English, any case), year, hour and minute; seconds (which may be absent) and the
// time zone are ignored. Two-digit years 00 to 49 are 2000 to 2049, 50 to 99 are 1950 to
// 1999, and three-digit years count from 1900 (RFC 5322).
// Anything malformed, a month name outside the table, or a date or time that does not
// exist on the calendar gives `fallback` (its year used as it is).
double ParseMailDate(std::string_view value, const TDateParts& fallback);
// The same with the current local date and time as fallback.
double ParseMailDate(std::string_view value);

// False when the parts name no day or time of the calendar (year 0 included).
bool IsValidDateParts(const TDateParts& parts);
// The date-time of valid parts.
double EncodeDateTime(const TDateParts& parts);
// The parts of a date-time (seconds rounded to the nearest); a value that is not a number
// or lies beyond the years 1..9999 either way gives 30 December 1899.
TDateParts DecodeDateTime(double dateTime);
// The current local date and time.
TDateParts NowParts();

}  // namespace kestrel
