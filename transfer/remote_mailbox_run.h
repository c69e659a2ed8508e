#pragma once
// The sessions of the remote mailbox window on one connection of its server list: a
// header listing (every message's header, marked by the connection's identifier file) or
// carrying out the marks, each inside the progress display like a receive run. The
// server list holds every connection of the run list, a disabled one too: here each is
// worked on because the user chose it.

#include <cstddef>
#include <functional>
#include <vector>

#include "transfer/pop_connections.h"
#include "transfer/receive_run.h"
#include "transfer/remote_mailbox.h"

namespace kestrel {

enum class TRemoteCommand { kListHeaders, kExecute };

class TRemoteMailboxRun {
 public:
  // Fills `remote` with the connections of the run list (the default one first).
  TRemoteMailboxRun(TReceiveRun& run, TRemoteMailbox& remote);

  // Lists the headers of the connection `server`, or carries out its marks, through
  // `runner`; returns what the run counted. Refused with an information box: carrying out
  // before a listing (nothing happens), or on a server without identifiers
  // (text::kErrorServerDoesNotSupportOperation), and a connection without a server or an
  // account (text::kErrorSetUpServerInformationFirst). Afterwards the entries gone from
  // the server leave the list; with a count above 0 the beep sounds and the count is told
  // (text::kResultEnvelopeInformationMessagesReceived or kResultNewMessagesReceived).
  int Run(size_t server, TRemoteCommand command, const TReceiveRunner& runner);

  // Hears that the list of the connection `server` changed: emptied as a listing starts,
  // a header added, the entries gone from the server dropped.
  std::function<void(size_t server)> OnListChanged;

 private:
  bool Refused(size_t server, TRemoteCommand command, const TOneConnection& connection);
  void Announce(TRemoteCommand command, int total);
  void DropGone(size_t server);

  TReceiveRun& run_;
  TRemoteMailbox& remote_;
  std::vector<TOneConnection> connections_;
};

}  // namespace kestrel
