#include "cli/console.h"

#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstring>

#include "text/charset.h"

namespace kestrel::cli {

namespace {

constexpr std::string_view kUtf8Replacement = "\xEF\xBF\xBD";  // U+FFFD

// Replaces the C1 controls U+0080..U+009F of UTF-8 text, which some terminals obey.
void ReplaceC1Controls(std::string& text) {
  for (size_t at = 0; (at = text.find('\xC2', at)) != std::string::npos;) {
    const auto next = at + 1 < text.size() ? static_cast<unsigned char>(text[at + 1]) : 0;
    if (next >= 0x80 && next <= 0x9F) {
      text.replace(at, 2, kUtf8Replacement);
      at += kUtf8Replacement.size();
    } else {
      ++at;
    }
  }
}

}  // namespace

bool ReadInputLine(std::string& line) {
  line.clear();
  int c;
  while ((c = std::fgetc(stdin)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return c != EOF || !line.empty();
}

TTerminal::TTerminal() {
  std::setlocale(LC_CTYPE, "");
  const char* set = nl_langinfo(CODESET);
  set_ = set != nullptr && *set != '\0' ? set : "ANSI_X3.4-1968";
  utf8_ = set_ == "UTF-8" || set_ == "utf8";
}

std::string TTerminal::Out(std::string_view text) const {
  if (!utf8_) return charset::FromSystemReplacing(text, set_, "?");
  std::string out = charset::FromSystemReplacing(text, set_, kUtf8Replacement);
  ReplaceC1Controls(out);
  return out;
}

std::string TTerminal::In(std::string_view text) const { return charset::ToSystem(text, set_); }

void TTerminal::Print(std::FILE* stream, std::string_view text) const {
  const std::string out = Out(text);
  std::fwrite(out.data(), 1, out.size(), stream);
}

void AppendMailText(std::string& out, std::string_view text, bool keepLineEnds) {
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c >= 0x20 && c != 0x7F) || c == '\t' || (c == '\n' && keepLineEnds)) continue;
    out.append(text, start, i - start);
    out += '^';
    out += static_cast<char>(c ^ 0x40);  // ^@ .. ^_, and ^? for DEL
    start = i + 1;
  }
  out.append(text, start, text.size() - start);
}

void TBatchOutput::Flush() {
  if (pending_.empty()) return;
  terminal_.Print(stream_, pending_);
  pending_.clear();
}

TConsolePrompt::TConsolePrompt(const TTerminal& terminal) : terminal_(terminal) {}

int TConsolePrompt::Ask(std::string_view text, TMsgKind kind, unsigned buttons) {
  if (kind == TMsgKind::kError || kind == TMsgKind::kWarning) ++errors_;
  std::FILE* stream = kind == TMsgKind::kInformation ? stdout : stderr;
  // A progress line under way gives way to the box's text and is drawn again later.
  if (isatty(STDERR_FILENO)) std::fputs("\r\033[K", stderr);
  std::string line(text);
  // Box texts may hold CR LF pairs; a terminal wants LF alone.
  for (size_t at; (at = line.find("\r\n")) != std::string::npos;) line.erase(at, 1);
  // A box can quote mail or a server's reply.
  std::string shown;
  AppendMailText(shown, line, true);
  terminal_.Print(stream, shown + "\n");
  std::fflush(stream);
  const bool question = (buttons & ~msgbtn::kOK) != 0;
  if (question && isatty(STDIN_FILENO)) return AskTerminal(buttons);
  if (buttons & msgbtn::kNo) return msgresult::kNo;
  if (buttons & msgbtn::kCancel) return msgresult::kCancel;
  if (buttons & msgbtn::kYes && !(buttons & msgbtn::kOK)) return msgresult::kYes;
  return msgresult::kOK;
}

int TConsolePrompt::AskTerminal(unsigned buttons) {
  std::fputs("[y/N] ", stderr);
  std::fflush(stderr);
  std::string answer;
  const bool yes = ReadInputLine(answer) && (answer == "y" || answer == "Y" || answer == "yes");
  if (yes) return buttons & msgbtn::kYes ? msgresult::kYes : msgresult::kOK;
  if (buttons & msgbtn::kNo) return msgresult::kNo;
  return msgresult::kCancel;
}

TProgressLine::TProgressLine(const TTerminal& terminal)
    : terminal_(terminal), active_(isatty(STDERR_FILENO) != 0) {}

TProgressLine::~TProgressLine() {
  if (drawn_) std::fputs("\r\033[K", stderr);
}

void TProgressLine::ShowStatus(std::string_view text) {
  status_ = text;
  Redraw();
}

void TProgressLine::ShowCounter(std::string_view text) {
  counter_ = text;
  Redraw();
}

void TProgressLine::ShowPercent(int percent) {
  if (percent == percent_) return;
  percent_ = percent;
  Redraw();
}

void TProgressLine::Redraw() {
  if (!active_) return;
  std::string line = "\r\033[K" + status_;
  if (!counter_.empty()) line += "  " + counter_;
  line += "  " + std::to_string(percent_) + "%";
  terminal_.Print(stderr, line);
  std::fflush(stderr);
  drawn_ = true;
}

bool ReadPassword(const TTerminal& terminal, std::string_view address, std::string& password) {
  if (!isatty(STDIN_FILENO)) return false;
  terminal.Print(stderr, "\r\033[KPassword for " + std::string(address) + ": ");
  std::fflush(stderr);
  termios saved{};
  const bool hidden = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (hidden) {
    termios quiet = saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  const bool read = ReadInputLine(password);
  if (hidden) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  std::fputs("\n", stderr);
  return read && !password.empty();
}

}  // namespace kestrel::cli
