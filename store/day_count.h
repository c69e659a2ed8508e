#pragma once
// The date form of the index files: an IEEE double counting days since 30 December 1899,
// with the time of day as fraction. Calendar arithmetic is proleptic Gregorian and knows
// a year 0, so that every year a message may claim has a day count.

#include <cstdint>
#include <ctime>

namespace kestrel {

// Days from 30 December 1899 to the given calendar day (month 1..12, day 1..31; a day past
// the month's end counts on into the next month).
int64_t DayNumberOf(int64_t year, unsigned month, unsigned day);
// The calendar day of a day number.
void CalendarOfDay(int64_t dayNumber, int64_t& year, unsigned& month, unsigned& day);

// The local time now as a day count.
double DayCountNow();
// A moment (seconds since 1970, UTC) as a local-time day count.
double LocalDayCount(std::time_t moment);

}  // namespace kestrel
