#include "transfer/send_queue.h"

#include "settings/password_list.h"
#include "settings/password_store.h"
#include "settings/prompt.h"
#include "app/system_manager.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "store/idx_file.h"
#include "store/mail_head.h"
#include "store/msg_notify.h"
#include "store/send_refusals.h"
#include "transfer/raw_smtp.h"
#include "transfer/sent_mark_flush.h"

namespace kestrel {

TSendQueue::TSendQueue(TSystemManager& manager, TPasswordStore& passwords, TPump& pump,
                       TSendRunner runner)
    : manager_(manager), passwords_(passwords), pump_(pump), runner_(std::move(runner)) {}

TSendQueue::~TSendQueue() = default;

std::vector<int32_t> TSendQueue::QueuedMessages() {
  THeadList heads;
  TMailBox(manager_.Registry().GetBoxPath(boxkind::kOutbox)).LoadHeads(heads);
  std::vector<int32_t> queued;
  for (const TMailHead& head : heads) {
    if (head.state == sendstate::kQueued) queued.push_back(head.number);
  }
  return queued;
}

void TSendQueue::SendQueue() {
  std::vector<int32_t> queued = QueuedMessages();
  if (queued.empty()) {
    manager_.Prompt().Ask(LoadText(text::kNoticeNoMessagesWaitingOutbox), TMsgKind::kInformation,
                          msgbtn::kOK);
    return;
  }
  SendQueued(queued);
}

TPasswordSlot SMTPPasswordSlot(const TSetupManager& setup) {
  std::string account = setup.Read(setting::kSMTPAccount);
  if (account.empty()) account = setup.Read(setting::kPOP3Account);
  return {setup.SMTPHost(), account, std::string(setting::kSMTPPassword.section),
          std::string(setting::kSMTPPassword.key), std::string(kSmtpProtocol)};
}

TPasswordSlot TSendQueue::PasswordSlot() const { return SMTPPasswordSlot(manager_.Setup()); }

void TSendQueue::Configure(TRawSMTP& session) {
  session.SetHost(manager_.Setup().SMTPHost());
  session.SetEndpoint(ReadSMTPEndpoint(manager_.Setup()));
  session.SetTimeOut(static_cast<int16_t>(manager_.Settings().timeOut));
  // Without a password the session does not log in, whatever the server offers.
  TPasswordSlot slot = PasswordSlot();
  const bool login = manager_.Setup().Read(setting::kSMTPAuth);
  std::string password = login ? passwords_.Read(slot) : "";
  if (password.empty()) {
    password =
        manager_.Passwords().Lookup(slot.host, slot.account, 255, kSmtpProtocol).value_or("");
  }
  session.SetCredentials(slot.account, password, login);
  // Each mark is written the moment the server's acceptance is read, so a run that fails
  // or is killed never sends a message again; with every kSentMarksPerFlush-th mark a
  // flush to disk starts behind the session, and the run ends with one, so that a power
  // loss can repeat only the last few. The outbox is opened once for all marks of the run.
  session.OnMessageSent = [this, marks = 0](TRawSMTP&, int32_t identity) mutable {
    const std::vector<int32_t> changed = outbox_->EditHeads(
        {identity},
        [](TMailHead& head) {
          if (head.state == sendstate::kSent) return false;
          head.state = sendstate::kSent;
          return true;
        },
        false);
    if (++marks % kSentMarksPerFlush == 0) flush_->Request();
    ++sent_;
    refusals_->Set(identity, {});  // a reason from an earlier run no longer holds
    if (!changed.empty()) {
      manager_.NotifyMessages(LoadText(text::kOutbox), changed, TMsgsChange::kChanged);
    }
  };
  // A refused message stays queued: what refused it (a login the server wants, a full
  // mailbox, a wrong address) may be put right before the next run.
  session.OnMessageRefused = [this](TRawSMTP& sender, int32_t identity, std::string_view reason) {
    refusals_->Set(identity, reason);
    refused_.push_back({sender.MailSubject(), std::string(reason)});
  };
}

void TSendQueue::ReportRefused() const {
  if (refused_.empty()) return;
  std::string text =
      LoadFormat(text::kResultSentAndRefused,
                 {static_cast<int64_t>(sent_), static_cast<int64_t>(refused_.size())});
  for (const TRefused& message : refused_) {
    text += "\r\n" + LoadFormat(text::kRefusedMessageLine, {std::string_view(message.subject),
                                                            std::string_view(message.reason)});
  }
  manager_.Prompt().Ask(text, TMsgKind::kWarning, msgbtn::kOK);
}

void TSendQueue::SendQueued(const std::vector<int32_t>& identities) {
  const std::string outboxPath = manager_.Registry().GetBoxPath(boxkind::kOutbox);
  outbox_ = std::make_unique<TMailBox>(outboxPath);
  refusals_ = std::make_unique<TSendRefusals>(outboxPath);
  if (!refusals_->Empty()) {
    std::vector<int32_t> present;
    outbox_->LoadIdentities(present);
    refusals_->Retain(present);
  }
  refused_.clear();
  sent_ = 0;
  flush_ = std::make_unique<TSentMarkFlush>(*outbox_);
  struct TFlushEnd {
    std::unique_ptr<TSentMarkFlush>& flush;
    ~TFlushEnd() { flush.reset(); }
  } flushEnd{flush_};
  TRawSMTP session(pump_, manager_.Prompt(), outboxPath, identities);
  Configure(session);
  // The sending flag holds off the automatic mail check while the run is open.
  struct TSendingFlag {
    bool& flag;
    explicit TSendingFlag(bool& f) : flag(f) { flag = true; }
    ~TSendingFlag() { flag = false; }
  } sending(manager_.CheckState().sending);
  TMailBox& outbox = *outbox_;
  try {
    if (runner_) {
      runner_(session);
    } else {
      session.SendRun();
    }
  } catch (...) {
    try {
      outbox.Sync();
    } catch (const Exception&) {
      // The failure that ended the run is the one to report; the marks are written.
    }
    throw;
  }
  outbox.Sync();
  ReportRefused();
  // A password typed at the question is remembered for the rest of the run, and kept
  // when the user asked for it, once a whole session has used it.
  if (session.PasswordTyped()) {
    const TPasswordSlot slot = PasswordSlot();
    manager_.Passwords().Remember(slot.host, slot.account, session.Password(), kSmtpProtocol);
    if (session.KeepPassword()) passwords_.Save(slot, session.Password());
  }
}

}  // namespace kestrel
