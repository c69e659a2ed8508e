/*
 * Turns a date-time number into text by decoding it once and letting small writers fill a caller's
 * buffer from left to right. Each writer returns the position after its last byte, which is where
 * the next one starts. No terminating zero is written, so the returned end alone gives the length.
 */
#include "message/date_text.h"

#include <cmath>
#include <cstring>

#include "message/mail_date.h"

namespace kestrel {
namespace {

// "00" .. "99": two digits per step, as the list writes 100,000 dates at a time.
constexpr char kTwoDigits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// `value` must be 0 to 99, as it is not checked: 7 copies the bytes at offsets 14 and 15, "07".
char* PutTwoDigits(char* at, int value) {
  std::memcpy(at, kTwoDigits + 2 * value, 2);
  return at + 2;
}

char* PutTime(char* at, const TDateParts& parts, bool seconds) {
  *at++ = ' ';
  at = PutTwoDigits(at, parts.hour);
  *at++ = ':';
  at = PutTwoDigits(at, parts.minute);
  if (!seconds) return at;
  *at++ = ':';
  return PutTwoDigits(at, parts.second);
}

}  // namespace

char* PutDateText(char* at, double date, TDateForm form) {
  // Returning `at` unmoved makes DateText give an empty string.
  if (date == 0 || !std::isfinite(date)) return at;
  TDateParts parts = DecodeDateTime(date);
  // DecodeDateTime keeps the year within 1..9999.
  if (parts.year > 0 && parts.year < 100) parts.year += 1900;
  // The inner call writes the century first: 2027 gives "20", then "27".
  at = PutTwoDigits(PutTwoDigits(at, parts.year / 100), parts.year % 100);
  *at++ = '-';
  at = PutTwoDigits(at, parts.month);
  *at++ = '-';
  at = PutTwoDigits(at, parts.day);
  switch (form) {
    case TDateForm::kDay: return at;
    case TDateForm::kMinute: return PutTime(at, parts, false);
    case TDateForm::kSecond: return PutTime(at, parts, true);
    case TDateForm::kMinuteSet:
      // Seconds are not looked at, so 00:00:30 also gives the day alone.
      return parts.hour == 0 && parts.minute == 0 ? at : PutTime(at, parts, false);
  }
  return at;
}

std::string DateText(double date, TDateForm form) {
  char text[kMaxDateText];
  // The longest form takes 19 bytes, 10 for the day and 9 for " 14:05:09".
  return std::string(text, PutDateText(text, date, form));
}

}  // namespace kestrel
