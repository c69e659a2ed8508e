/*
 * Gathers the lines of one SMTP reply and judges it: the first line alone sets the code and
 * whether the reply is positive, and the newest line tells whether more follow.
 */
#include "transfer/raw_smtp_reply.h"

namespace kestrel {

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool HasCode(std::string_view line) {
  return line.size() >= 3 && IsDigit(line[0]) && IsDigit(line[1]) && IsDigit(line[2]) &&
         (line.size() == 3 || line[3] == ' ' || line[3] == '-');
}
}  // namespace

bool TSmtpReply::AddLine(std::string_view line) {
  lines.emplace_back(line);
  bool coded = HasCode(line);
  if (lines.size() == 1) code = coded ? std::stoi(std::string(line.substr(0, 3))) : 0;
  return !coded || line.size() == 3 || line[3] == ' ';
}

bool TSmtpReply::Positive() const {
  return !lines.empty() && HasCode(lines.front()) &&
         (lines.front()[0] == '2' || lines.front()[0] == '3');
}

std::string TSmtpReply::Text() const {
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += "\r\n";
    text += line;
  }
  return text;
}

// Code 550 gives 5; code 0, from a first line without a code, gives 0 and is no permanent refusal.
bool IsPermanentRefusal(const TSmtpReply& reply) { return reply.code / 100 == 5; }

// The views point into `lines` and must not be used after the next AddLine(); a short line gives
// an empty view, so the indexes match those of `lines`.
std::vector<std::string_view> TSmtpReply::Arguments() const {
  std::vector<std::string_view> arguments;
  for (const std::string& line : lines) {
    std::string_view view(line);
    arguments.push_back(view.size() > 4 ? view.substr(4) : std::string_view());
  }
  return arguments;
}

}  // namespace kestrel
