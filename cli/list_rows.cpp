#include "cli/list_rows.h"

#include <charconv>

#include "cli/console.h"
#include "message/date_text.h"

namespace kestrel::cli {
namespace {

// The longest a row's fields other than its two texts can be: the number, the date, the
// flags and the four separators.
constexpr size_t kRowFrameBytes = 64;

char* PutNumber(char* at, int64_t value) { return std::to_chars(at, at + 24, value).ptr; }

// The date as the windows show it; "-" for none, so that the column is never empty.
char* PutDate(char* at, double date) {
  char* end = PutDateText(at, date, TDateForm::kMinute);
  if (end != at) return end;
  *at = '-';
  return at + 1;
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
