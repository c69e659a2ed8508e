/*
 * Links mail sessions to a display and runs one receive or send at a time on behalf of a job.
 * Session events are turned into status, counter, percent and trace output, and password questions
 * go to the callback given to the job. Each job keeps its session reachable only while Run is on
 * the stack, so that Cancel, called from inside the pump, can stop it.
 */
#include "transfer/transfer_jobs.h"

#include "app/system_manager.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/password_store.h"
#include "transfer/pop3.h"
#include "transfer/raw_smtp.h"
#include "transfer/receive_run.h"
#include "transfer/receive_run_session.h"

namespace kestrel {

namespace {

// Status code → text number; 0 for a code without text.
constexpr uint32_t kStatusTexts[] = {text::kStatusIdle,
                                     text::kStatusLogging,
                                     text::kStatusResolvingHostAddress,
                                     text::kStatusConnecting,
                                     text::kStatusLoggingOut,
                                     text::kStatusCancelled,
                                     text::kStatusTimedOut,
                                     0,
                                     text::kProgressReceivingMail,
                                     text::kProgressDeleting,
                                     text::kProgressReceivingMail,
                                     text::kProgressSendingEnvelope,
                                     text::kProgressSendingMessageBody};

}  // namespace

// The table is indexed by the mailstatus codes 0 to 12 and must keep their order. Code 7 has no
// text and gives an empty view, as does 13 or above.
std::string_view StatusText(uint8_t status) {
  if (status >= std::size(kStatusTexts) || kStatusTexts[status] == 0) return {};
  return LoadText(kStatusTexts[status]);
}

// The message under way counts as left: with 5 to fetch and index 2 the numbers are 5 and 5 - 2 +
// 1 = 4. Widening to 64 bits first keeps the subtraction from overflowing.
std::string CounterText(int32_t toFetch, int32_t currentIndex) {
  return LoadFormat(text::kProgressAllLeft,
                    {int64_t{toFetch}, int64_t{toFetch} - currentIndex + 1});
}

std::string ReceiveResultText(int total) {
  return total > 0 ? LoadFormat(text::kResultNewMessagesReceived, {int64_t{total}})
                   : std::string(LoadText(text::kResultSorryNoNewMail));
}

// The handlers hold a reference to the display, which must outlive every event of the session.
// They replace any set before.
void AttachDisplay(TSocketSession& session, TJobDisplay& display) {
  session.OnStatusChange = [&display](TSocketSession& sender, std::string_view params) {
    const uint8_t status = sender.Status();
    if (status == mailstatus::kReceivingOne) {
      if (auto* pop = dynamic_cast<TPOP3*>(&sender)) {
        display.ShowCounter(CounterText(pop->ToFetch(), pop->CurrentIndex()));
      }
    }
    display.ShowStatus(std::string(StatusText(status)) + std::string(params));
    // A new status empties the trace line, which belonged to the previous step.
    display.ShowCommand({});
  };
  session.OnProgress = [&display](TSocketSession& sender) {
    display.ShowPercent(sender.Percent());
  };
  session.OnCommandChange = [&display](TSocketSession&, std::string_view text) {
    display.ShowCommand(text);
  };
}

TReceiveJob::TReceiveJob(TReceiveRun& run, TJobDisplay& display, TPasswordRequest askPassword)
    : run_(run), display_(display), askPassword_(std::move(askPassword)) {}

// Defined where TReceiveSession is a complete type, as the unique_ptr needs to delete it.
TReceiveJob::~TReceiveJob() = default;

// Makes a fresh session for each run, so a cancellation of an earlier run does not carry over.
int TReceiveJob::Run(TReceiveRequest& request) {
  session_ = std::make_unique<TReceiveSession>(run_.Pump(), run_.Manager().Prompt());
  AttachDisplay(*session_, display_);
  session_->OnPassword = [this](TPOP3& sender, std::string& password, bool& cancelIt,
                                bool& remember) {
    std::string typed;
    bool keep = false;
    const std::string address = AccountOnServer(sender.UserName(), sender.Host());
    // Having no callback counts as a cancel. The answer is typed into locals, so a cancel leaves
    // the session's password and remember flag as they were.
    cancelIt = !askPassword_ || !askPassword_(address, typed, keep);
    if (cancelIt) return;
    password = std::move(typed);
    remember = keep;
  };
  struct TSessionEnd {
    std::unique_ptr<TReceiveSession>& session;
    // Also runs when ConnectionLoop throws, so Cancel never meets a finished session.
    ~TSessionEnd() { session.reset(); }
  } end{session_};
  return run_.ConnectionLoop(*session_, request);
}

// Does nothing outside Run, and such a call is not remembered for the next one.
void TReceiveJob::Cancel() {
  if (session_) session_->Cancel();
}

TSendJob::TSendJob(TJobDisplay& display, int16_t timeOut, TPasswordRequest askPassword)
    : display_(display), timeOut_(timeOut), askPassword_(std::move(askPassword)) {}

// The session stays the caller's. The handlers set here remain on it after the run and refer to
// this job and its display.
void TSendJob::Run(TRawSMTP& session) {
  session.SetTimeOut(timeOut_);
  AttachDisplay(session, display_);
  session.OnPassword = [this](TRawSMTP&, std::string_view address, std::string& password,
                              bool& keep) {
    // True means go on, the reverse of cancelIt in the receive job; a missing callback gives
    // false.
    return askPassword_ && askPassword_(address, password, keep);
  };
  session_ = &session;
  struct TSessionEnd {
    // A reference to the member itself, so that leaving by return or exception clears it without
    // touching the session.
    TRawSMTP*& session;
    ~TSessionEnd() { session = nullptr; }
  } end{session_};
  session.SendRun();
}

void TSendJob::Cancel() {
  if (session_) session_->Cancel();
}

}  // namespace kestrel
