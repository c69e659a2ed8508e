#pragma once
// The sandboxed Dovecot that scripts/test-servers/dovecot.sh starts for the POP3 tests:
// its ports and files (from the env file the script writes) and the test user's Maildir.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrel::test {

struct DovecotSandbox {
  uint16_t pop3Port = 0;    // plain, offers STLS; plaintext login only from 127.0.0.1
  uint16_t pop3sPort = 0;   // implicit TLS
  uint16_t plainPort = 0;   // a server without TLS (no STLS)
  std::string caFile;       // the CA that signed the server's certificate
  std::string wrongCaFile;  // a CA that signed nothing
  std::string maildir;
  std::string user;
  std::string password;
  std::string logFile;

  // The sandbox in `directory`, or nullopt when it is not running (no env file).
  static std::optional<DovecotSandbox> Load(const std::string& directory);

  // Replaces the mailbox by `messages` (LF line ends, as a delivery agent stores them),
  // numbered 1.. in this order.
  void ResetMailbox(const std::vector<std::string>& messages) const;
  // How many messages the Maildir holds.
  size_t MessageFiles() const;
  // How many sessions the log shows as ended ("Disconnected: Logged out ...": the
  // server's own count of the commands a session sent), once the log has settled.
  size_t Logouts() const;
  // The log line of the session that ended after the first `before` ones, waiting a
  // little for the log to be written; empty when it does not come.
  std::string LogoutAfter(size_t before) const;
};

// `text` with every LF that lacks a CR before it written as CR LF: what a POP3 server
// sends for a stored message.
std::string WithCrLf(const std::string& text);

}  // namespace kestrel::test
