#include "cli/list_rows.h"

#include <charconv>
#include <cstring>

#include "cli/console.h"
#include "message/mail_date.h"

namespace kestrel::cli {
namespace {

// The longest a row's fields other than its two texts can be: the number, the date (a
// year of up to 8 characters), the flags and the four separators.
constexpr size_t kRowFrameBytes = 64;

// "00" .. "99": two digits per step.
constexpr char kTwoDigits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

char* PutTwoDigits(char* at, int value) {
  std::memcpy(at, kTwoDigits + 2 * value, 2);
  return at + 2;
}

char* PutNumber(char* at, int64_t value) { return std::to_chars(at, at + 24, value).ptr; }

// The date as AppendListDate writes it; at most 25 bytes.
char* PutDate(char* at, double date) {
  if (date == 0) {
    *at = '-';
    return at + 1;
  }
  TDateParts parts = DecodeDateTime(date);
  // The index keeps the years 1901..1999 in their two-digit form.
  if (parts.year > 0 && parts.year < 100) parts.year += 1900;
  if (parts.year >= 0 && parts.year <= 9999) {
    at = PutTwoDigits(PutTwoDigits(at, parts.year / 100), parts.year % 100);
  } else {
    at = PutNumber(at, parts.year);
  }
  *at++ = '-';
  at = PutTwoDigits(at, parts.month);
  *at++ = '-';
  at = PutTwoDigits(at, parts.day);
  *at++ = ' ';
  at = PutTwoDigits(at, parts.hour);
  *at++ = ':';
  return PutTwoDigits(at, parts.minute);
}

}  // namespace

void AppendListDate(std::string& out, double date) {
  char text[kRowFrameBytes];
  out.append(text, PutDate(text, date));
}

namespace {

// The row with its texts appended by `appendText(out, text)`.
template <class AppendText>
void AppendRow(std::string& out, const TMailHead& head, const AppendText& appendText) {
  // The fields before the texts are written through a pointer into room made for their
  // longest form: no capacity check per character.
  const size_t start = out.size();
  out.resize(start + kRowFrameBytes);
  char* at = out.data() + start;
  at = PutNumber(at, head.number);
  *at++ = '\t';
  at = PutDate(at, head.date);
  *at++ = '\t';
  *at++ = head.unread ? 'N' : '-';
  *at++ = head.attachments ? '@' : '-';
  *at++ = '\t';
  out.resize(static_cast<size_t>(at - out.data()));
  appendText(out, head.address);
  out += '\t';
  appendText(out, head.subject);
  out += '\n';
}

}  // namespace

void AppendListRow(std::string& out, const TMailHead& head) {
  AppendRow(out, head, [](std::string& to, std::string_view text) { AppendMailText(to, text); });
}

void AppendListRow(std::string& out, const TMailHead& head, const TTerminal& terminal) {
  AppendRow(out, head, [&terminal](std::string& to, std::string_view text) { terminal.AppendMailText(to, text); });
}

}  // namespace kestrel::cli
