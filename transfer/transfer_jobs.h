#pragma once
// The transfer jobs that the progress window runs (and the command-line front end runs
// without a window): the receive job over the connection loop, and the send job over one
// SMTP session. They turn the sessions' status codes, progress and command trace into the
// texts of the display, and forward the session's password request to a callback.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kestrel {

class TSocketSession;
class TRawSMTP;
class TReceiveRun;
class TReceiveSession;
struct TReceiveRequest;

// What the progress display shows; the progress window's labels and gauge, or a line on
// a terminal.
class TJobDisplay {
 public:
  virtual ~TJobDisplay() = default;
  virtual void ShowStatus(std::string_view text) = 0;   // the status line
  virtual void ShowCounter(std::string_view text) = 0;  // the message counter
  virtual void ShowCommand(std::string_view text) = 0;  // the command trace
  virtual void ShowPercent(int percent) = 0;            // the gauge, 0..100
};

// The text of a session status code: 760.. for the codes 0..6 and 8..12 (10 shows 770),
// empty for 7 and any other code.
std::string_view StatusText(uint8_t status);
// text::kProgressAllLeft with the messages to fetch and those left, counting the current one.
std::string CounterText(int32_t toFetch, int32_t currentIndex);
// The result of a receive run: text::kResultNewMessagesReceived with the count, or
// text::kResultSorryNoNewMail when nothing arrived.
std::string ReceiveResultText(int total);

// Connects the session's status, progress and trace events to the display.
void AttachDisplay(TSocketSession& session, TJobDisplay& display);

// Asks the user for the password of `address` ("<account> on <host>"); false when the
// user cancelled. The password typed is remembered for the rest of the run; `keep` set
// asks that it be kept in the password store too, once the session has used it.
using TPasswordRequest =
    std::function<bool(std::string_view address, std::string& password, bool& keep)>;

class TReceiveJob {
 public:
  TReceiveJob(TReceiveRun& run, TJobDisplay& display, TPasswordRequest askPassword);
  ~TReceiveJob();

  // Creates the session, attaches the display and the password request, runs the
  // connection loop and returns the number of messages it counted.
  int Run(TReceiveRequest& request);
  // The Cancel button: ends the call under way (safe from inside the pump).
  void Cancel();

 private:
  TReceiveRun& run_;
  TJobDisplay& display_;
  TPasswordRequest askPassword_;
  std::unique_ptr<TReceiveSession> session_;
};

class TSendJob {
 public:
  // `askPassword` answers the session's password question (none: the question cancels).
  TSendJob(TJobDisplay& display, int16_t timeOut, TPasswordRequest askPassword = {});

  // Runs the session's SendRun with the display attached; failures pass out.
  void Run(TRawSMTP& session);
  void Cancel();

 private:
  TJobDisplay& display_;
  int16_t timeOut_;
  TPasswordRequest askPassword_;
  TRawSMTP* session_ = nullptr;
};

}  // namespace kestrel
