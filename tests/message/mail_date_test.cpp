/*
 * Turns Date header values into a day number with a fraction for the time, and back into parts.
 * The table test goes through both steps, ParseMailDate and then DecodeDateTime, so its expected
 * years are in the form that decoding gives. The other tests look at the day count itself, the
 * default fallback and damaged numbers.
 */
#include "message/mail_date.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrel {
namespace {

// The 42 seconds matter: a malformed date must give this moment with its seconds set to 0, which
// ExpectParts checks.
const TDateParts kFallback{2026, 12, 22, 9, 15, 42};

TDateParts Parsed(const char* value) { return DecodeDateTime(ParseMailDate(value, kFallback)); }

void ExpectParts(const TDateParts& got, int year, int month, int day, int hour, int minute) {
  EXPECT_EQ(got.year, year);
  EXPECT_EQ(got.month, month);
  EXPECT_EQ(got.day, day);
  EXPECT_EQ(got.hour, hour);
  EXPECT_EQ(got.minute, minute);
  // Seconds are expected to be 0 for each row, also for those whose text has others, such as
  // 23:59:59.
  EXPECT_EQ(got.second, 0);
}

// Years from 1901 to 1999 come back as two digits and others in full, so 96 in the result means
// 1996 while 1900 and 2001 stay. On input, two digits below 50 belong to 2000 and the rest to
// 1900, and three digits are added to 1900: 103 gives 2003. A day is checked against its month and
// year, so 29 Feb passes in 2000 but not in 2001.
TEST(ParseMailDate, Table) {
  struct Row {
    const char* name;
    const char* value;
    int year, month, day, hour, minute;
  };
  const Row rows[] = {
      // Years: this century two-digit, later ones four-digit
      {"four-digit 1996 becomes 96", "Mon, 21 Dec 1996 10:30:00 +0800", 96, 12, 21, 10, 30},
      {"two-digit year stays", "21 Dec 96 10:30:00 +0800", 96, 12, 21, 10, 30},
      {"2001 stays four-digit", "21 Dec 2001 10:30:00 +0800", 2001, 12, 21, 10, 30},
      {"1900 itself stays", "1 Jan 1900 00:00:00", 1900, 1, 1, 0, 0},
      // Two- and three-digit years as RFC 5322 reads them
      {"two-digit 05 is 2005", "Tue, 1 Mar 05 10:30:00 +0000", 2005, 3, 1, 10, 30},
      {"two-digit 49 is 2049", "1 Mar 49 10:30:00", 2049, 3, 1, 10, 30},
      {"two-digit 50 is 1950", "1 Mar 50 10:30:00", 50, 3, 1, 10, 30},
      {"three digits count from 1900", "1 Mar 103 10:30:00", 2003, 3, 1, 10, 30},
      // Seconds are optional
      {"no seconds", "21 Dec 96 10:30 +0800", 96, 12, 21, 10, 30},
      {"no seconds, nothing after", "21 Dec 2001 10:30", 2001, 12, 21, 10, 30},
      // Month names in any case; the time zone is ignored
      {"month in upper case", "Sat, 1 DEC 2001 23:59:59 -0500", 2001, 12, 1, 23, 59},
      {"leap day", "29 Feb 2000 12:00:01", 2000, 2, 29, 12, 0},
      // Malformed values give the fallback with its four-digit year
      {"full month name", "21 December 1996 10:30:00", 2026, 12, 22, 9, 15},
      {"no digit at all", "yesterday", 2026, 12, 22, 9, 15},
      {"empty", "", 2026, 12, 22, 9, 15},
      {"token over 20 characters", "21 Dec 000000000000000000001996 10:30:00", 2026, 12, 22, 9, 15},
      // Days and times that do not exist count as malformed
      {"day 31 of a 30-day month", "31 Jun 2001 10:30:00", 2026, 12, 22, 9, 15},
      {"day 0", "0 Jan 2001 10:30:00", 2026, 12, 22, 9, 15},
      {"29 Feb of a common year", "29 Feb 2001 10:30:00", 2026, 12, 22, 9, 15},
      {"year 0", "1 Jan 0 10:30:00", 2026, 12, 22, 9, 15},
      {"hour 24", "1 Jan 2001 24:00:00", 2026, 12, 22, 9, 15},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ExpectParts(Parsed(row.value), row.year, row.month, row.day, row.hour, row.minute);
  }
}

TEST(ParseMailDate, DayCountsFrom30December1899) {
  EXPECT_DOUBLE_EQ(ParseMailDate("30 Dec 1899 00:00:00", kFallback),
                   EncodeDateTime({1899, 12, 30, 0, 0, 0}));
  EXPECT_DOUBLE_EQ(EncodeDateTime({1899, 12, 30, 0, 0, 0}), 0.0);
  // 31 December 1899 is day 1 and 1 January 1900 is day 2, and noon adds one half.
  EXPECT_DOUBLE_EQ(EncodeDateTime({1900, 1, 1, 12, 0, 0}), 2.5);
  // Before day 0 the fraction is still added to the day, so the day is the floor.
  EXPECT_DOUBLE_EQ(EncodeDateTime({1899, 12, 29, 6, 0, 0}), -0.75);
}

TEST(ParseMailDate, WithoutFallbackUsesNow) {
  const TDateParts now = NowParts();
  const TDateParts got = DecodeDateTime(ParseMailDate("not a date"));
  EXPECT_EQ(got.year, now.year);
  EXPECT_EQ(got.second, 0);
}

// Encoding must read 96 as 1996, not as the year 96, or the day number would be centuries off.
TEST(DecodeDateTime, RoundTripsTwoDigitYears) {
  const TDateParts parts{96, 12, 21, 10, 30, 0};
  const TDateParts back = DecodeDateTime(EncodeDateTime(parts));
  ExpectParts(back, 96, 12, 21, 10, 30);
}

// NaN and values far beyond any calendar must still give a real date, and day zero is 30 December
// 1899. Converting such numbers to an integer is undefined in C++, so they have to be caught
// before that step.
TEST(DecodeDateTime, DamagedValuesGiveDayZero) {
  for (double bad : {std::nan(""), 1e300, -1e300}) {
    const TDateParts parts = DecodeDateTime(bad);
    EXPECT_EQ(parts.year, 1899);
    EXPECT_EQ(parts.day, 30);
  }
}

}  // namespace
}  // namespace kestrel
