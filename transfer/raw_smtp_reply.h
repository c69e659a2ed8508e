#pragma once
// One SMTP reply: every line of it, up to the last line of a multi-line reply
// ("250-..." lines continue, "250 ..." or a bare "250" ends it).

#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

// A server reply of more lines than this is no SMTP reply: the session ends rather than
// collect it without bound.
inline constexpr size_t kMaxSmtpReplyLines = 1000;

struct TSmtpReply {
  int code = 0;                    // the three-digit code of the first line; 0 when it has none
  std::vector<std::string> lines;  // as received, without their line ends

  // Adds one received line; true when it was the reply's last. A line that does not begin
  // with a code is garbage: it ends the reply, and a reply of code 0 reads as negative.
  bool AddLine(std::string_view line);
  // Positive (or intermediate): the first line begins with "2" or "3".
  bool Positive() const;
  // All lines joined with CR LF, as shown to the user.
  std::string Text() const;
  // The text after the code of each line ("250-SIZE 100" gives "SIZE 100").
  std::vector<std::string_view> Arguments() const;
};

// A refusal for good (RFC 5321 5yz): sending the same again will not help.
bool IsPermanentRefusal(const TSmtpReply& reply);

}  // namespace kestrel
