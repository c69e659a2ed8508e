#pragma once
// The send run: the messages of the outbox go out through one TRawSMTP session on the
// SMTP server of the settings, inside the progress window. Each message is marked sent as
// soon as the server has accepted it, so a run that fails part-way leaves exactly the
// unsent ones queued and the next run never sends a message twice. A message the server
// refuses for good stays queued with the server's reply kept beside the outbox
// (TSendRefusals), and the run goes on; at its end a warning says how many went and
// which did not, and why.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "settings/setting_keys.h"

namespace kestrel {

class TMailBox;
class TSendRefusals;
class TSentMarkFlush;
class TPasswordStore;
class TPump;
class TRawSMTP;
class TSetupManager;
class TSystemManager;
struct TPasswordSlot;

// Where the SMTP password is kept: the SMTP host and the SMTP account (the POP3 account
// when none is set).
TPasswordSlot SMTPPasswordSlot(const TSetupManager& setup);

// The SMTP login of [Connection]: the account (the POP3 account when empty) and the
// settings key of its password (kept through the password store, keyed by SMTP host).
inline constexpr int kSentMarksPerFlush = 8;  // "发件箱中没有候发邮件!"

// Runs the session's SendRun inside the progress window (send mode) and returns when the
// window has closed; what SendRun raises passes out.
using TSendRunner = std::function<void(TRawSMTP& session)>;

class TSendQueue {
 public:
  // Without a runner the session runs at once (the command-line front end, tests).
  TSendQueue(TSystemManager& manager, TPasswordStore& passwords, TPump& pump,
             TSendRunner runner = {});
  ~TSendQueue();

  // The send-queue command: every queued message of the outbox, in outbox order; when
  // there is none, the information box "发件箱中没有候发邮件!" and no connection.
  void SendQueue();
  // Sends the given outbox messages in one session. Failures, a cancellation included,
  // pass out to the caller's standard error report; messages refused one by one are
  // reported through the prompt as a warning once the session has ended.
  void SendQueued(const std::vector<int32_t>& identities);

  // The queued messages of the outbox, in its order.
  std::vector<int32_t> QueuedMessages();
  // Where the SMTP password is kept.
  TPasswordSlot PasswordSlot() const;

 private:
  struct TRefused {
    std::string subject;
    std::string reason;
  };

  void Configure(TRawSMTP& session);
  void ReportRefused() const;

  TSystemManager& manager_;
  TPasswordStore& passwords_;
  TPump& pump_;
  TSendRunner runner_;
  std::unique_ptr<TMailBox> outbox_;  // of the run under way, where its marks go
  std::unique_ptr<TSentMarkFlush> flush_;
  std::unique_ptr<TSendRefusals> refusals_;  // of the outbox, for the run under way
  std::vector<TRefused> refused_;            // in this run
  size_t sent_ = 0;                          // in this run
};

}  // namespace kestrel
