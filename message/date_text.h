#pragma once
// The one written form of a message's date, shared by the windows and the command line:
// "2027-01-03 14:05" (ISO order, as Chinese dates are written in figures), read from the
// index's date-time with its two-digit-year rule (the years 1 to 99 stand for 1901 to
// 1999). A message without a date (the value 0) has no text.

#include <cstddef>
#include <string>

namespace kestrel {

enum class TDateForm : unsigned char {
  kDay,        // "2027-01-03"
  kMinute,     // "2027-01-03 14:05"
  kSecond,     // "2027-01-03 14:05:09"
  kMinuteSet,  // kMinute, or kDay when the time is midnight
};

// The most bytes PutDateText writes.
inline constexpr size_t kMaxDateText = 20;

// Writes the text at `at` and returns its end; nothing for a message without a date.
char* PutDateText(char* at, double date, TDateForm form);
std::string DateText(double date, TDateForm form);

}  // namespace kestrel
