/*
 * Joins the transfer core to the progress window: the core decides which sessions to run, and the
 * callbacks given to it here open one window for each session. Each public command holds a
 * TJobScope for its whole length and runs inside RunCommand(), which receives what a job threw
 * once RunModal() has rethrown it. The window, the job and the password box are locals of the
 * callback and end with the session.
 */
#include "ui/progress/transfer_commands.h"

#include "app/system_manager.h"
#include "transfer/raw_smtp.h"
#include "transfer/receive_run.h"
#include "transfer/send_queue.h"
#include "transfer/transfer_jobs.h"
#include "ui/dialogs/password_dialog.h"
#include "ui/progress/new_mail_alert.h"
#include "ui/progress/progress_dialog.h"
#include "ui/shared/command_runner.h"
#include "ui/shared/text_convert.h"
#include "ui/shared/window_pump.h"

namespace kestrel::ui {

namespace {

// The password box, over the progress window.
TPasswordRequest PasswordBox(QWidget& window) {
  // Holds the window by reference, so the function must not be used after that window is gone.
  return [&window](std::string_view address, std::string& password, bool& keep) {
    TPasswordDialog dialog(&window);
    return dialog.Ask(ToQt(address), password, keep);
  };
}

// Runs `send` with a send queue whose session runs in the progress window.
bool RunSend(const TTransferContext& context, const std::function<void(TSendQueue&)>& send) {
  TJobScope scope(context.pump);
  TSystemManager& manager = context.manager;
  return RunCommand(manager.Prompt(), [&] {
    TSendQueue queue(manager, context.passwords, context.pump, [&](TRawSMTP& session) {
      // The window needs callbacks that use the job, and the job needs the window as its display.
      // The pointer breaks the circle: it is set before RunModal(), and the callbacks run only
      // inside that call.
      TSendJob* job = nullptr;
      TProgressDialog window(
          context.parent, TProgressDialog::TMode::kSend, [&] { job->Run(session); },
          [&] { job->Cancel(); });
      TSendJob sendJob(window, static_cast<int16_t>(manager.Settings().timeOut),
                       PasswordBox(window));
      job = &sendJob;
      window.RunModal();
    });
    send(queue);
  });
}

}  // namespace

std::unique_ptr<TReceiveRun> NewReceiveRun(const TTransferContext& context) {
  TSystemManager& manager = context.manager;
  auto run = std::make_unique<TReceiveRun>(manager, manager.Assistant(), context.passwords,
                                           context.pump);
  run->SetSound(PlayNewMailSound);
  // The lambda copies the pointer and not the context, so the run depends on the notifier staying
  // alive. Without a notifier no notice is set.
  if (TDesktopNotifier* notifier = context.notifier) {
    run->SetNotice([notifier](const TNewMail& mail) { TellNewMail(*notifier, mail); });
  }
  return run;
}

TReceiveRunner ProgressRunner(const TTransferContext& context, TReceiveRun& run) {
  // Context and run are captured by reference and must outlive the returned function.
  return [&context, &run](TReceiveRequest& request) {
    // Stays 0 when the user cancels before the job has started, since the job is then not run.
    int counted = 0;
    TReceiveJob* job = nullptr;
    TProgressDialog window(
        context.parent, TProgressDialog::TMode::kReceive, [&] { counted = job->Run(request); },
        [&] { job->Cancel(); });
    TReceiveJob receiveJob(run, window, PasswordBox(window));
    job = &receiveJob;
    window.RunModal();
    return counted;
  };
}

int ReceiveNewMail(const TTransferContext& context) {
  TJobScope scope(context.pump);
  // Stays 0 when the run ends in an exception, because the assignment below is then never reached.
  int total = 0;
  RunCommand(context.manager.Prompt(), [&] {
    std::unique_ptr<TReceiveRun> run = NewReceiveRun(context);
    total = run->Run(ProgressRunner(context, *run));
  });
  return total;
}

bool SendQueue(const TTransferContext& context) {
  return RunSend(context, [](TSendQueue& queue) { queue.SendQueue(); });
}

bool SendMessages(const TTransferContext& context, const std::vector<int32_t>& identities) {
  return RunSend(context, [&identities](TSendQueue& queue) { queue.SendQueued(identities); });
}

}  // namespace kestrel::ui
