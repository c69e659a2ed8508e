#pragma once
// The commands of the front end, each on the same core, settings file and mail directory
// as the windows. Each returns the process's exit code.

#include <string>
#include <vector>

#include "settings/startup.h"
#include "cli/console.h"

namespace kestrel::cli {

// Exit codes beyond those of the start-up (0 done, 2 no mail directory).
inline constexpr int kExitFailed = 1;       // an error was reported
inline constexpr int kExitUsage = 64;       // the command line was not understood
inline constexpr int kExitInterrupted = 130;

struct TContext {
  const TTerminal& terminal;
  TConsolePrompt& prompt;
  TSettingsLocation location;
};

// Every enabled connection; prints the result text.
int Receive(TContext& context);
// The queued messages of the outbox.
int Send(TContext& context);
// One line per message of the mailbox: number, date, flags (N unread, @ attachments),
// sender and subject, tab-separated.
int List(TContext& context, const std::string& mailbox);
// The message as text: its header summary, an empty line, the decoded body.
int Show(TContext& context, const std::string& mailbox, const std::string& number);

}  // namespace kestrel::cli
