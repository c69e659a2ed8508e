// receive and send: the transfers, with a progress line on the terminal and Ctrl-C as
// the Cancel button.

#include <unistd.h>

#include "cli/command_core.h"
#include "cli/commands.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/exception.h"
#include "transfer/pop_connections.h"
#include "transfer/raw_smtp.h"
#include "transfer/receive_run.h"
#include "transfer/send_queue.h"
#include "transfer/transfer_jobs.h"

namespace kestrel::cli {
namespace {

// A password the settings do not hold is asked for on the terminal; without one there is
// nobody to ask, and the login fails with an error rather than silently.
bool AskPassword(TCore& core, std::string_view address, std::string& password) {
  if (!isatty(STDIN_FILENO)) {
    core.Error(LoadFormat(text::kErrorNoPasswordNoTerminal, {address}));
    return false;
  }
  return ReadPassword(core.Terminal(), address, password);
}

}  // namespace

int Receive(TCore& core, const TOperands&) {
  TSystemManager& manager = core.Manager();
  const int errorsBefore = core.Prompt().Errors();
  const TOneConnection first = DefaultConnection(manager.Setup(), core.Passwords());
  TInterruptPump pump;
  TReceiveRun run(manager, manager.Assistant(), core.Passwords(), pump);
  TProgressLine line(core.Terminal());
  // A password typed on the terminal is kept for this run only.
  TReceiveJob job(run, line, [&core](std::string_view address, std::string& password, bool&) {
    return AskPassword(core, address, password);
  });
  pump.onInterrupt = [&job] { job.Cancel(); };
  const int total = run.Run([&job](TReceiveRequest& request) { return job.Run(request); });
  if (pump.Interrupted()) return kExitInterrupted;
  if (first.POP3Server.empty() || first.Account.empty()) return kExitFailed;
  // "No new mail" after a failed login would tell a script that all went well.
  if (total == 0 && core.Prompt().Errors() == errorsBefore) {
    core.Prompt().Ask(ReceiveResultText(0), TMsgKind::kInformation, msgbtn::kOK);
  }
  return kExitNormal;
}

int Send(TCore& core, const TOperands&) {
  TSystemManager& manager = core.Manager();
  TInterruptPump pump;
  TProgressLine line(core.Terminal());
  TSendJob job(line, static_cast<int16_t>(manager.Settings().timeOut),
               [&core](std::string_view address, std::string& password, bool&) {
                 return AskPassword(core, address, password);
               });
  pump.onInterrupt = [&job] { job.Cancel(); };
  TSendQueue queue(manager, core.Passwords(), pump,
                   [&job](TRawSMTP& session) { job.Run(session); });
  try {
    queue.SendQueue();
  } catch (const Exception& error) {
    if (!pump.Interrupted()) core.Error(error.Message());
  }
  return pump.Interrupted() ? kExitInterrupted : kExitNormal;
}

}  // namespace kestrel::cli
