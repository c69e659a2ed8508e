#pragma once
// The POP3 session of a receive run. When a fetched message cannot be filed here (a full
// disk, a failing write), the session must not end in a way that lets the server delete
// anything: it sends RSET and QUIT, reads the server's output to its close (answers of
// pipelined commands included) and only then disconnects.

#include "transfer/pop3.h"

namespace kestrel {

class TReceiveSession final : public TPOP3 {
 public:
  using TPOP3::TPOP3;

  void Reset() override;
  void Disconnect() override;

  // A message could not be filed: the session ends with RSET and QUIT.
  void AbandonTransaction() { abandoned_ = true; }
  bool Abandoned() const { return abandoned_; }

 private:
  void SendResetAndQuit();

  bool abandoned_ = false;
};

}  // namespace kestrel
