#pragma once
// The commands of the front end, each on the same core, settings file and mail directory
// as the windows. The table in command_table.cpp lists them; each is one small function
// that reports every failure through the prompt and returns the process's exit code.
// Whatever it returns, a run that reported an error ends with kExitFailed.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel::cli {

class TCore;

// Exit codes beyond those of the start-up (0 done, 2 no mail directory).
inline constexpr int kExitFailed = 1;  // an error was reported
inline constexpr int kExitUsage = 64;  // the command line was not understood
inline constexpr int kExitInterrupted = 130;

using TOperands = std::vector<std::string>;
using TCommandRun = int (*)(TCore& core, const TOperands& operands);

struct TCommand {
  std::string_view name;
  std::string_view operands;  // as the usage shows them: "MAILBOX NUMBER", "[ACCOUNT]"
  size_t minOperands;
  size_t maxOperands;
  TCommandRun run;
};

// The command of that name that takes that many operands, or nullptr.
const TCommand* FindCommand(std::string_view name, size_t operandCount);
// The usage text: one line per command, then what the operands mean.
std::string UsageText();

// Every enabled connection; prints the result text.
int Receive(TCore& core, const TOperands& operands);
// The queued messages of the outbox.
int Send(TCore& core, const TOperands& operands);
// MAILBOX: one line per message: number, date, flags (N unread, @ attachments), sender
// and subject, tab-separated.
int List(TCore& core, const TOperands& operands);
// MAILBOX TEXT: the rows of `list` for the messages whose sender, recipients, copies,
// subject or decoded body hold TEXT, ASCII letters in either case.
int Search(TCore& core, const TOperands& operands);
// [-t TO] [-c CC] [-b BCC] [-s SUBJECT] [FILE ...]: a new message with the body read
// from standard input, queued in the outbox; prints its number.
int Compose(TCore& core, const TOperands& operands);
// MAILBOX NUMBER: the message as text: its header summary, an empty line, the body.
int Show(TCore& core, const TOperands& operands);
// MAILBOX: rewrites the mailbox without its deleted messages and dead bytes.
int Compress(TCore& core, const TOperands& operands);
// MAILBOX: checks that every index record points at a message text; bad records are an
// error (text::kResultIndexErrors), none prints text::kResultNoErrors.
int Check(TCore& core, const TOperands& operands);
// MAILBOX: locks a user mailbox under a password asked twice; its texts are enciphered,
// its summaries stay readable.
int Encrypt(TCore& core, const TOperands& operands);
// MAILBOX: opens a locked mailbox with its password.
int Decrypt(TCore& core, const TOperands& operands);
// [ACCOUNT]: stores the account's password, asked without echo on a terminal, else read
// as one line of standard input. No ACCOUNT: the default connection; "smtp": the SMTP
// login; otherwise a further connection by its name.
int StorePassword(TCore& core, const TOperands& operands);
// MAILBOX FILE: appends every message of the mailbox to the mbox file FILE (created when
// missing), byte for byte.
int Export(TCore& core, const TOperands& operands);
// FILE: files every message of the mbox file FILE as a received one is filed: by the
// assistant's rules, else in the inbox.
int Import(TCore& core, const TOperands& operands);
// [ACCOUNT]: removes the account's stored password.
int ForgetPassword(TCore& core, const TOperands& operands);

}  // namespace kestrel::cli
