/*
 * Carries text between the program and the terminal. Outgoing mail text first has its control
 * characters made visible, then is converted to the locale's set; arguments are converted the
 * other way. Message boxes and the progress line can share the screen, so each clears the current
 * line before it writes, and the progress line reappears at its next change. Answers and passwords
 * are both read through ReadInputLine.
 */
#include "cli/console.h"

#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstring>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "text/charset.h"

namespace kestrel::cli {

namespace {

constexpr std::string_view kUtf8Replacement = "\xEF\xBF\xBD";  // U+FFFD

// True when one of the eight bytes is a C0 control or DEL; bytes from 0x80 up are not.
bool HoldsControl(uint64_t bytes) {
  // Subtracting 0x20 sets the high bit of a byte below 0x20: 0x1B gives 0xFB. Masking with ~bytes
  // drops bytes that had the bit already, such as 0xA5. DEL becomes zero after the XOR, and
  // subtracting one finds it likewise. A borrow can spoil the byte above, but only once a lower
  // byte has matched, so the yes-or-no answer holds.
  constexpr uint64_t kOnes = 0x0101010101010101ULL, kHighBits = 0x8080808080808080ULL;
  const uint64_t del = bytes ^ (0x7F * kOnes);
  return (((bytes - 0x20 * kOnes) & ~bytes) | ((del - kOnes) & ~del)) & kHighBits;
}

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// True when the text holds a C0 control (tab included) or DEL.
bool HoldsControl(std::string_view text) {
  // Whole groups of eight go through the word test; the up to seven bytes left over are tested
  // singly, so nothing is read past the end.
  size_t at = 0;
  for (uint64_t bytes; at + 8 <= text.size(); at += 8) {
    std::memcpy(&bytes, text.data() + at, 8);
    if (HoldsControl(bytes)) return true;
  }
  return std::any_of(text.begin() + static_cast<std::ptrdiff_t>(at), text.end(),
                     [](char c) { return IsControl(static_cast<unsigned char>(c)); });
}

const char* LocaleCodeset() {
  // Without this call the program stays in the "C" locale, and nl_langinfo would describe that one
  // instead of the user's.
  std::setlocale(LC_CTYPE, "");
  const char* set = nl_langinfo(CODESET);
  return set != nullptr && *set != '\0' ? set : "ANSI_X3.4-1968";
}

}  // namespace

bool ReadInputLine(std::string& line) {
  line.clear();
  int c;
  while ((c = std::fgetc(stdin)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // A last line without a line feed still counts; an empty line ended by one returns true with
  // nothing in it.
  return c != EOF || !line.empty();
}

// set_ and utf8_ are declared before conversion_, and must stay so, as its initializer reads them.
TTerminal::TTerminal()
    : set_(LocaleCodeset()),
      utf8_(set_ == "UTF-8" || set_ == "utf8"),
      conversion_(set_, utf8_ ? kUtf8Replacement : "?", utf8_) {}

void TTerminal::AppendOut(std::string& out, std::string_view text) const {
  conversion_.Append(out, text);
}

void TTerminal::AppendMailText(std::string& out, std::string_view text) const {
  if (Bounded()) {
    const size_t start = out.size();
    // Room for the largest result is made first, then cut back to what was written; out.data() is
    // taken after the growth because resize may move the buffer.
    out.resize(start + MailTextRoom(text));
    out.resize(static_cast<size_t>(PutMailText(out.data() + start, text) - out.data()));
    return;
  }
  std::string shown;
  kestrel::cli::AppendMailText(shown, text);
  AppendOut(out, shown);
}

size_t TTerminal::MailTextRoom(std::string_view text) const {
  return conversion_.Room(kestrel::cli::MailTextRoom(text));
}

char* TTerminal::PutMailText(char* to, std::string_view text) const {
  // Seven-bit text, its controls shown, is the same in every terminal set; text without
  // controls is converted as it is.
  if (charset::IsSevenBit(text)) return kestrel::cli::PutMailText(to, text);
  if (!HoldsControl(text)) return conversion_.Put(to, text);
  std::string shown;
  kestrel::cli::AppendMailText(shown, text);
  return conversion_.Put(to, shown);
}

std::string TTerminal::Out(std::string_view text) const {
  std::string out;
  AppendOut(out, text);
  return out;
}

std::string TTerminal::In(std::string_view text) const { return charset::ToSystem(text, set_); }

void TTerminal::Print(std::FILE* stream, std::string_view text) const {
  const std::string out = Out(text);
  std::fwrite(out.data(), 1, out.size(), stream);
}

char* PutMailText(char* to, std::string_view text, bool keepLineEnds) {
  const char* from = text.data();
  const char* end = from + text.size();
  // Eight bytes at a time while none is a control: mail text seldom holds one.
  for (uint64_t bytes; end - from >= 8; from += 8, to += 8) {
    std::memcpy(&bytes, from, 8);
    // A tab stops the fast loop too; from there the rest goes byte by byte.
    if (HoldsControl(bytes)) break;
    std::memcpy(to, &bytes, 8);
  }
  for (; from < end; ++from) {
    const auto c = static_cast<unsigned char>(*from);
    if ((c >= 0x20 && c != 0x7F) || c == '\t' || (c == '\n' && keepLineEnds)) {
      *to++ = static_cast<char>(c);
    } else {
      *to++ = '^';
      *to++ = static_cast<char>(c ^ 0x40);  // ^@ .. ^_, and ^? for DEL
    }
  }
  return to;
}

void AppendMailText(std::string& out, std::string_view text, bool keepLineEnds) {
  const size_t start = out.size();
  out.resize(start + MailTextRoom(text));
  out.resize(static_cast<size_t>(PutMailText(out.data() + start, text, keepLineEnds) - out.data()));
}

void TBatchOutput::Flush() {
  if (pending_.empty()) return;
  std::fwrite(pending_.data(), 1, pending_.size(), stream_);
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
  // Buttons other than OK make it a question. Without a terminal to ask, OK with Cancel returns
  // kCancel, while Yes alone returns kYes.
  const bool question = (buttons & ~msgbtn::kOK) != 0;
  if (question && CanAsk()) return AskTerminal(buttons);
  if (buttons & msgbtn::kNo) return msgresult::kNo;
  if (buttons & msgbtn::kCancel) return msgresult::kCancel;
  if (buttons & msgbtn::kYes && !(buttons & msgbtn::kOK)) return msgresult::kYes;
  return msgresult::kOK;
}

bool TConsolePrompt::CanAsk() const { return isatty(STDIN_FILENO) != 0; }

int TConsolePrompt::AskTerminal(unsigned buttons) {
  terminal_.Print(stderr, LoadText(text::kPromptYesOrNo));
  std::fflush(stderr);
  std::string answer;
  // Anything but these three answers, end of input included, is a refusal.
  const bool yes = ReadInputLine(answer) && (answer == "y" || answer == "Y" || answer == "yes");
  // A box without a Yes button, such as OK with Cancel, gets kOK for a yes.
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
  // Repeated values cost no redraw; percent_ starts at 0, so a first report of 0 draws nothing
  // either.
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
  return ReadHiddenLine(terminal, LoadFormat(text::kPromptPasswordFor, {address}), password);
}

bool ReadHiddenLine(const TTerminal& terminal, std::string_view prompt, std::string& line) {
  if (!isatty(STDIN_FILENO)) return false;
  terminal.Print(stderr, "\r\033[K" + std::string(prompt));
  std::fflush(stderr);
  termios saved{};
  const bool hidden = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (hidden) {
    termios quiet = saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    // TCSAFLUSH also discards unread input typed before echo went off, so keys pressed early do
    // not end up in the password.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  const bool read = ReadInputLine(line);
  if (hidden) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  // With echo off the user's Enter does not move the cursor, so the line is ended here.
  std::fputs("\n", stderr);
  return read && !line.empty();
}

}  // namespace kestrel::cli
