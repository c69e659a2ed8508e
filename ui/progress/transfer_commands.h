#pragma once
// The transfer commands of the main window. Each runs its job inside the modal progress
// window over `parent` and returns once that window has closed; nothing of a transfer
// runs outside it. A failure that ends the job is shown (through the system manager's
// prompt) after the window has closed; a receive run reports a failed connection itself
// and goes on with the next, and announces new mail after the window has closed.
//
// While a command runs, the pump's JobRunning() holds, so the frame keeps every transfer
// command (and the automatic check) off until it returns.

#include <cstdint>
#include <memory>
#include <vector>

#include "transfer/receive_run.h"

class QWidget;

namespace kestrel {
class TPasswordStore;
class TSystemManager;
}  // namespace kestrel

namespace kestrel::ui {

class TDesktopNotifier;
class TWindowPump;

// What every transfer command works with; all of it outlives the command.
struct TTransferContext {
  QWidget* parent = nullptr;
  TSystemManager& manager;
  TPasswordStore& passwords;  // where a password the user asks to remember is kept
  TWindowPump& pump;
  TDesktopNotifier* notifier = nullptr;  // told of new mail, when there is one
};

// "Get new mail" and the automatic check's request: the receive run over every enabled
// connection. Returns the number of messages that arrived.
int ReceiveNewMail(const TTransferContext& context);

// A receive run as the windows make it: with the new-mail sound and alerts.
std::unique_ptr<TReceiveRun> NewReceiveRun(const TTransferContext& context);
// Runs the connection loop of `run` inside the progress window over context.parent.
TReceiveRunner ProgressRunner(const TTransferContext& context, TReceiveRun& run);

// "Send queue": every queued message of the outbox in one SMTP session. Returns true when
// the session completed (the messages sent are marked so, also when it failed part-way).
bool SendQueue(const TTransferContext& context);

// The compose window's immediate send: the given outbox messages in one session.
bool SendMessages(const TTransferContext& context, const std::vector<int32_t>& identities);

}  // namespace kestrel::ui
