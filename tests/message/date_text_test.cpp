// The one written form of an index date, in each of its forms, with the index's rule
// for the years 1901..1999.

#include "message/date_text.h"

#include <gtest/gtest.h>

#include <cmath>

#include "message/mail_date.h"

namespace kestrel {
namespace {

// DateText has to undo the short years of the index: a date encoded with year 1 prints as 1901,
// while 2027 prints unchanged. Zero and a value that is not a number both give empty text.
TEST(DateTextTest, IndexDatesInEachForm) {
  struct Row {
    const char* name;
    double date;
    TDateForm form;
    const char* expected;
  };
  // 29 February 00 also proves the century, since 1900 was no leap year. The last two kMinuteSet
  // rows differ by one minute: that form drops the time only at exactly 00:00, where kMinute would
  // print it.
  const Row rows[] = {
      {"1997, kept as year 97", ParseMailDate("12 Jul 1997 10:30", {}), TDateForm::kMinute,
       "1997-07-12 10:30"},
      {"two-digit 50 is 1950", ParseMailDate("1 Jan 50 08:05", {}), TDateForm::kMinute,
       "1950-01-01 08:05"},
      {"two-digit 49 is 2049", ParseMailDate("1 Jan 49 08:05", {}), TDateForm::kMinute,
       "2049-01-01 08:05"},
      {"two-digit 00 is 2000", ParseMailDate("29 Feb 00 23:59", {}), TDateForm::kMinute,
       "2000-02-29 23:59"},
      {"year 1 of the index is 1901", EncodeDateTime({1, 3, 1, 0, 0, 0}), TDateForm::kDay,
       "1901-03-01"},
      {"seconds", EncodeDateTime({2027, 1, 3, 14, 5, 9}), TDateForm::kSecond,
       "2027-01-03 14:05:09"},
      {"midnight leaves the time out", EncodeDateTime({2027, 1, 3, 0, 0, 0}), TDateForm::kMinuteSet,
       "2027-01-03"},
      {"a minute past it keeps it", EncodeDateTime({2027, 1, 3, 0, 1, 0}), TDateForm::kMinuteSet,
       "2027-01-03 00:01"},
      {"no date", 0, TDateForm::kMinute, ""},
      {"not a number", std::nan(""), TDateForm::kSecond, ""},
  };
  for (const Row& row : rows) {
    // The trace names the row, as a failed comparison alone would show only the two texts.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(DateText(row.date, row.form), row.expected);
  }
}

}  // namespace
}  // namespace kestrel
