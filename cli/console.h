#pragma once
// The terminal side of the command-line front end: text out (converted from the system
// set to the locale's set), message boxes as lines, the progress line, and the password
// typed without echo. Text that comes from mail never reaches the terminal with its
// control characters raw: an escape sequence in a subject could rewrite the screen.

#include <cstdio>
#include <string>
#include <string_view>

#include "settings/prompt.h"
#include "text/charset.h"
#include "settings/window_hub.h"
#include "transfer/transfer_jobs.h"

namespace kestrel::cli {

// Reads the locale once; Out and In convert between the system set and the terminal's.
class TTerminal {
 public:
  TTerminal();
  // System-set text as the terminal shows it: each character the terminal's set cannot
  // hold, or that is not valid system text, becomes one replacement character (U+FFFD on
  // a UTF-8 terminal, "?" elsewhere); on a UTF-8 terminal the C1 controls do too.
  std::string Out(std::string_view text) const;
  // Out appended to `out`.
  void AppendOut(std::string& out, std::string_view text) const;
  // System-set text from mail appended as the terminal shows it: its controls shown
  // (kestrel::cli::AppendMailText), then converted (Out).
  void AppendMailText(std::string& out, std::string_view text) const;
  // When the terminal's set is UTF-8 or ASCII, the shown text has a known largest size,
  // MailTextRoom; PutMailText writes it at `to`, which has that room, and returns the end.
  bool Bounded() const { return conversion_.Bounded(); }
  size_t MailTextRoom(std::string_view text) const;
  char* PutMailText(char* to, std::string_view text) const;
  // A terminal argument (a mailbox name) in the system set.
  std::string In(std::string_view text) const;
  void Print(std::FILE* stream, std::string_view text) const;

 private:
  std::string set_;
  bool utf8_ = false;
  charset::TDisplayConversion conversion_;
};

// Appends system-set text taken from mail with every C0 control but tab, and DEL, shown
// as "^" and a letter ("^[" for escape), as cat -v shows them; with keepLineEnds a line
// feed stays a line end. Multibyte characters pass untouched: no byte of a GB18030
// multibyte character is a control.
void AppendMailText(std::string& out, std::string_view text, bool keepLineEnds = false);
// The same written at `to`, which has room for MailTextRoom(text) bytes; returns the end.
char* PutMailText(char* to, std::string_view text, bool keepLineEnds = false);
// The most bytes the shown form of `text` can take: every byte shown as two.
inline size_t MailTextRoom(std::string_view text) { return 2 * text.size(); }

// Output in large pieces: text is collected in the terminal's set and written in one
// call when enough has gathered, and at Flush (also on destruction).
class TBatchOutput {
 public:
  static constexpr size_t kBatchBytes = 64 * 1024;  // written in few calls
  explicit TBatchOutput(std::FILE* stream) : stream_(stream) {}
  ~TBatchOutput() { Flush(); }
  TBatchOutput(const TBatchOutput&) = delete;
  TBatchOutput& operator=(const TBatchOutput&) = delete;

  // The pending text, in the terminal's set (TTerminal::AppendMailText); append whole
  // lines, then call LineDone.
  std::string& Text() { return pending_; }
  void LineDone() {
    if (pending_.size() >= kBatchBytes) Flush();
  }
  void Flush();

 private:
  std::FILE* stream_;
  std::string pending_;
};

// Message boxes as lines: information on standard output, the rest on standard error.
// A question is asked on the terminal when standard input is one; otherwise it takes the
// cautious answer (No, Cancel), or OK when that is all there is. Errors() counts the
// error and warning boxes: either means the run did not do all it was asked.
class TConsolePrompt final : public TPrompt {
 public:
  explicit TConsolePrompt(const TTerminal& terminal);
  int Ask(std::string_view text, TMsgKind kind, unsigned buttons) override;
  bool CanAsk() const override;
  int Errors() const { return errors_; }

 private:
  int AskTerminal(unsigned buttons);

  const TTerminal& terminal_;
  int errors_ = 0;
};

// One progress line on standard error, redrawn in place; silent when standard error is
// not a terminal.
class TProgressLine final : public TJobDisplay {
 public:
  explicit TProgressLine(const TTerminal& terminal);
  ~TProgressLine() override;
  void ShowStatus(std::string_view text) override;
  void ShowCounter(std::string_view text) override;
  void ShowCommand(std::string_view) override {}
  void ShowPercent(int percent) override;

 private:
  void Redraw();

  const TTerminal& terminal_;
  bool active_;
  std::string status_;
  std::string counter_;
  int percent_ = 0;
  bool drawn_ = false;
};

// One line of standard input without its line end; false at its end.
bool ReadInputLine(std::string& line);

// Asks for a password on the terminal without echo; false when standard input is not a
// terminal or nothing was typed.
bool ReadPassword(const TTerminal& terminal, std::string_view address, std::string& password);
// The same after `prompt` (system set) instead of the account's.
bool ReadHiddenLine(const TTerminal& terminal, std::string_view prompt, std::string& line);

}  // namespace kestrel::cli
