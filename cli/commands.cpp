/*
 * Carries out receive, send, list and show from start to exit code. Each builds its own core
 * first, then works through it and reports through the prompt, whose error count stands in for
 * return values: the transfers note the count beforehand and Outcome compares it at the end.
 * Ctrl-C travels from the signal flag through the pump, which the transfer code has to call, to
 * the job's Cancel.
 */
#include "cli/commands.h"

#include <csignal>
#include <cstdio>
#include <optional>

#include "settings/exception.h"
#include "settings/keyring_password_store.h"
#include "app/message_text_operations.h"
#include "settings/password_store.h"
#include "settings/pump.h"
#include "app/system_manager.h"
#include "message/mail_date.h"
#include "resources/text_table.h"
#include "store/idx_file.h"
#include "transfer/raw_smtp.h"
#include "transfer/receive_run.h"
#include "transfer/send_queue.h"
#include "transfer/transfer_jobs.h"

namespace kestrel::cli {

namespace {

volatile std::sig_atomic_t interrupted = 0;

void OnInterrupt(int) { interrupted = 1; }

// Ctrl-C cancels the session under way, as the Cancel button does.
class TInterruptPump final : public TPump {
 public:
  TInterruptPump() {
    interrupted = 0;
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
  }
  ~TInterruptPump() override {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
  }
  void Pump() override {
    if (interrupted && onInterrupt) onInterrupt();
  }
  bool Interrupted() const { return interrupted != 0; }
  std::function<void()> onInterrupt;
};

// The core objects every command works on.
struct TCore {
  // Order matters: the manager takes the hub, and passwords takes the manager's setup, so each is
  // built after what it uses and destroyed before it.
  TNullWindowHub hub;
  TSystemManager manager;
  TSettingsPasswordStore passwords;
  explicit TCore(TContext& context)
      : manager(context.location.filePath, hub, context.prompt),
        passwords(manager.Setup(), context.location.directory, TKeyring::Connect()) {}
};

// "inbox", "outbox" and "trash" name the fixed mailboxes too.
std::string BoxName(const TContext& context, const std::string& argument) {
  if (argument == "inbox") return std::string(LoadText(kInboxNameText));
  if (argument == "outbox") return std::string(LoadText(kOutboxNameText));
  if (argument == "trash") return std::string(LoadText(kTrashNameText));
  return context.terminal.In(argument);
}

std::optional<std::string> BoxPath(TContext& context, TCore& core, const std::string& argument) {
  const std::string name = BoxName(context, argument);
  std::string path = core.manager.Registry().PathOfName(name);
  if (path.empty()) {
    context.prompt.Ask("No such mailbox: " + name, TMsgKind::kError, msgbtn::kOK);
    return std::nullopt;
  }
  return path;
}

// A date of 0 prints as a dash and is not decoded. A stored year of 97 is printed as 1997, while
// 2004 passes unchanged.
std::string DateText(double date) {
  if (date == 0) return "-";
  TDateParts parts = DecodeDateTime(date);
  // The index keeps the years 1901..1999 in their two-digit form.
  if (parts.year > 0 && parts.year < 100) parts.year += 1900;
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", parts.year, parts.month, parts.day,
                parts.hour, parts.minute);
  return text;
}

// An interrupt outranks errors, since a cancelled session may report some as well. Comparing with
// the count from the start keeps earlier errors out: 2 before and 2 after is normal, 2 and 3 is a
// failure.
int Outcome(const TContext& context, int errorsBefore, const TInterruptPump& pump) {
  if (pump.Interrupted()) return kExitInterrupted;
  return context.prompt.Errors() > errorsBefore ? kExitFailed : kExitNormal;
}

}  // namespace

int Receive(TContext& context) {
  TCore core(context);
  const int errorsBefore = context.prompt.Errors();
  const TOneConnection first = DefaultConnection(core.manager.Setup(), core.passwords);
  TInterruptPump pump;
  TReceiveRun run(core.manager, core.manager.Assistant(), core.passwords, pump);
  TProgressLine line(context.terminal);
  TReceiveJob job(run, line, [&](std::string_view address, std::string& password) {
    return ReadPassword(context.terminal, address, password);
  });
  // The callback holds the job by reference, so nothing may pump once the job is gone.
  pump.onInterrupt = [&job] { job.Cancel(); };
  const int total = run.Run([&job](TReceiveRequest& request) { return job.Run(request); });
  // Judged only after the run: a default connection without a server or account makes the result a
  // failure, whatever the run brought in.
  if (first.POP3Server.empty() || first.Account.empty()) return kExitFailed;
  if (total == 0) context.prompt.Ask(ReceiveResultText(0), TMsgKind::kInformation, msgbtn::kOK);
  return Outcome(context, errorsBefore, pump);
}

int Send(TContext& context) {
  TCore core(context);
  const int errorsBefore = context.prompt.Errors();
  TInterruptPump pump;
  TProgressLine line(context.terminal);
  TSendJob job(line, static_cast<int16_t>(core.manager.Settings().timeOut));
  pump.onInterrupt = [&job] { job.Cancel(); };
  TSendQueue queue(core.manager, core.passwords, pump, [&job](TRawSMTP& session) { job.Run(session); });
  try {
    queue.SendQueue();
  } catch (const Exception& error) {
    // After an interrupt the exception is not shown, and Outcome returns the interrupted code.
    // Otherwise it goes through the prompt as an error.
    if (!pump.Interrupted()) context.prompt.Ask(error.Message(), TMsgKind::kError, msgbtn::kOK);
  }
  return Outcome(context, errorsBefore, pump);
}

int List(TContext& context, const std::string& mailbox) {
  TCore core(context);
  const std::optional<std::string> path = BoxPath(context, core, mailbox);
  if (!path) return kExitFailed;
  THeadList heads;
  TMailBox(*path).LoadHeads(heads);
  for (const TMailHead& head : heads) {
    std::string row = std::to_string(head.number) + "\t" + DateText(head.date) + "\t";
    // Two flag characters share one column: N@ is unread with attachments, -- is neither.
    row += head.unread ? 'N' : '-';
    row += head.attachments ? '@' : '-';
    row += "\t" + head.address + "\t" + head.subject + "\n";
    context.terminal.Print(stdout, row);
  }
  return kExitNormal;
}

int Show(TContext& context, const std::string& mailbox, const std::string& number) {
  TCore core(context);
  const std::optional<std::string> path = BoxPath(context, core, mailbox);
  if (!path) return kExitFailed;
  int32_t id = 0;
  try {
    size_t used = 0;
    id = std::stoi(number, &used);
    // For 12x, stoi yields 12 with used at 2 of 3 characters. The throw joins that case with
    // stoi's own exceptions for no digits or a value out of range.
    if (used != number.size()) throw std::invalid_argument(number);
  } catch (const std::exception&) {
    context.prompt.Ask("Not a message number: " + number, TMsgKind::kError, msgbtn::kOK);
    return kExitUsage;
  }
  // Taken after the mailbox and number checks, so that only errors from MessageAsText onwards
  // decide the exit code.
  const int errorsBefore = context.prompt.Errors();
  std::vector<std::string> lines;
  MessageAsText(*path, id, lines, context.prompt);
  for (const std::string& text : lines) context.terminal.Print(stdout, text + "\n");
  return context.prompt.Errors() > errorsBefore ? kExitFailed : kExitNormal;
}

}  // namespace kestrel::cli
