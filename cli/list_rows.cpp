#include "cli/list_rows.h"

#include <charconv>

#include "cli/console.h"
#include "message/mail_date.h"

namespace kestrel::cli {
namespace {

// `value` (0 <= value < 10^digits) with leading zeros.
void AppendDigits(std::string& out, int value, int digits) {
  char text[8];
  for (int i = digits - 1; i >= 0; --i) {
    text[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  out.append(text, static_cast<size_t>(digits));
}

void AppendNumber(std::string& out, int64_t value) {
  char text[24];
  const auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

}  // namespace

void AppendListDate(std::string& out, double date) {
  if (date == 0) {
    out += '-';
    return;
  }
  TDateParts parts = DecodeDateTime(date);
  // The index keeps the years 1901..1999 in their two-digit form.
  if (parts.year > 0 && parts.year < 100) parts.year += 1900;
  if (parts.year >= 0 && parts.year <= 9999) {
    AppendDigits(out, parts.year, 4);
  } else {
    AppendNumber(out, parts.year);
  }
  out += '-';
  AppendDigits(out, parts.month, 2);
  out += '-';
  AppendDigits(out, parts.day, 2);
  out += ' ';
  AppendDigits(out, parts.hour, 2);
  out += ':';
  AppendDigits(out, parts.minute, 2);
}

void AppendListRow(std::string& out, const TMailHead& head) {
  AppendNumber(out, head.number);
  out += '\t';
  AppendListDate(out, head.date);
  out += '\t';
  out += head.unread ? 'N' : '-';
  out += head.attachments ? '@' : '-';
  out += '\t';
  AppendMailText(out, head.address);
  out += '\t';
  AppendMailText(out, head.subject);
  out += '\n';
}

}  // namespace kestrel::cli
