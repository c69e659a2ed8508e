#include "transfer/receive_run_session.h"

namespace kestrel {

void TReceiveSession::Reset() {
  TPOP3::Reset();
  abandoned_ = false;
}

void TReceiveSession::Disconnect() {
  if (abandoned_ && IsConnected()) {
    try {
      SendResetAndQuit();
    } catch (const Exception&) {
      // The filing failure is the one to report; without QUIT the server deletes nothing.
    }
  }
  TPOP3::Disconnect();
}

// The answers of commands still in flight come first; the server closes after QUIT.
void TReceiveSession::SendResetAndQuit() {
  RaiseCommandChange("RSET");
  if (SendBytes("RSET\r\nQUIT\r\n") != TIoResult::kOk) return;
  SetStatus(mailstatus::kLoggingOut);
  std::string_view view;
  while (ReceiveView(view) == TIoResult::kOk) ConsumeInput(view.size());
}

}  // namespace kestrel
