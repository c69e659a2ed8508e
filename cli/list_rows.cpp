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

// The row written through a pointer into room made for its longest form: no capacity
// check per character. room(text) is the most bytes put(at, text) writes for a text.
template <class Room, class Put>
void AppendRow(std::string& out, const TMailHead& head, const Room& room, const Put& put) {
  const size_t start = out.size();
  out.resize(start + kRowFrameBytes + room(head.address) + room(head.subject));
  char* at = out.data() + start;
  at = PutNumber(at, head.number);
  *at++ = '\t';
  at = PutDate(at, head.date);
  *at++ = '\t';
  *at++ = head.unread ? 'N' : '-';
  *at++ = head.attachments ? '@' : '-';
  *at++ = '\t';
  at = put(at, head.address);
  *at++ = '\t';
  at = put(at, head.subject);
  *at++ = '\n';
  out.resize(static_cast<size_t>(at - out.data()));
}

}  // namespace

void AppendListRow(std::string& out, const TMailHead& head) {
  AppendRow(
      out, head, [](std::string_view text) { return MailTextRoom(text); },
      [](char* at, std::string_view text) { return PutMailText(at, text); });
}

void AppendListRow(std::string& out, const TMailHead& head, const TTerminal& terminal) {
  if (!terminal.Bounded()) {
    // The separators never join a character: the row converts as its texts would.
    std::string row;
    AppendListRow(row, head);
    terminal.AppendOut(out, row);
    return;
  }
  AppendRow(
      out, head, [&terminal](std::string_view text) { return terminal.MailTextRoom(text); },
      [&terminal](char* at, std::string_view text) { return terminal.PutMailText(at, text); });
}

}  // namespace kestrel::cli
