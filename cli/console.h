#pragma once
// The terminal side of the command-line front end: text out (converted from the system
// set to UTF-8 when the locale is UTF-8), message boxes as lines, the progress line, and
// the password typed without echo.

#include <cstdio>
#include <string>
#include <string_view>

#include "settings/prompt.h"
#include "settings/window_hub.h"
#include "transfer/transfer_jobs.h"

namespace kestrel::cli {

// Reads the locale once; Out and In convert between the system set and the terminal's.
class TTerminal {
 public:
  TTerminal();
  // System-set text as the terminal shows it.
  std::string Out(std::string_view text) const;
  // A terminal argument (a mailbox name) in the system set.
  std::string In(std::string_view text) const;
  void Print(std::FILE* stream, std::string_view text) const;
  bool Utf8() const { return utf8_; }

 private:
  bool utf8_ = false;
};

// Message boxes as lines: information on standard output, the rest on standard error.
// A question is asked on the terminal when standard input is one; otherwise it takes the
// cautious answer (No, Cancel), or OK when that is all there is.
class TConsolePrompt final : public TPrompt {
 public:
  explicit TConsolePrompt(const TTerminal& terminal);
  int Ask(std::string_view text, TMsgKind kind, unsigned buttons) override;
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

// Asks for a password on the terminal without echo; false when standard input is not a
// terminal or nothing was typed.
bool ReadPassword(const TTerminal& terminal, std::string_view address, std::string& password);

}  // namespace kestrel::cli
