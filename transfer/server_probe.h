#pragma once
// The short connection test of the options dialog: it tries the places a server could
// be, in order, and reports what answered. A place answers when the server greets as a
// POP3 (or SMTP) server would and, for STARTTLS, upgrades to TLS with a certificate that
// passes the checks. The test never logs in, so no password is ever sent.

#include <cstdint>
#include <string>
#include <vector>

#include "transfer/mail_provider.h"

namespace kestrel {

class TPump;

enum class TProbeProtocol : uint8_t { kPOP3, kSMTP };

struct TProbeResult {
  TServerPlace place;
  bool answered = false;
  std::string failure;  // why it did not answer, in the system's words
};

struct TProbeOptions {
  int16_t timeOutSeconds = 5;  // for each step of each place
  std::string caFile;          // trusted beside the system's store
  std::string sourceAddress;   // local address to connect from (empty: any)
};

// Tries `places` in order and stops after the first that answers: the results hold every
// place tried. The pump runs between the slices of each wait, so a window stays live.
std::vector<TProbeResult> ProbeServers(TProbeProtocol protocol,
                                       const std::vector<TServerPlace>& places, TPump& pump,
                                       const TProbeOptions& options = {});

}  // namespace kestrel
