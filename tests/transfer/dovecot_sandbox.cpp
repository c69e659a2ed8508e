/*
 * Connects the POP3 tests to a running Dovecot through the files it shares with them. Load reads
 * its ports and paths, ResetMailbox writes the Maildir directly on disk, and MessageFiles shows
 * what a session left there. To examine one session, take Logouts before it and pass that count to
 * LogoutAfter once it has ended.
 */
#include "tests/transfer/dovecot_sandbox.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>
#include <chrono>

namespace kestrel::test {

namespace {

constexpr uid_t kMailUid = 65534;

// Splits at the first equals sign, so "A=b=c" stores "b=c" under "A". Lines without one are
// skipped, and a later duplicate wins.
std::map<std::string, std::string> ReadAssignments(const std::string& path) {
  std::map<std::string, std::string> values;
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    size_t equals = line.find('=');
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return values;
}

// The recursive iterator does not yield the root, which is why the root is changed separately.
void ChownTree(const std::filesystem::path& root) {
  ::chown(root.c_str(), kMailUid, kMailUid);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    ::chown(entry.path().c_str(), kMailUid, kMailUid);
  }
}

}  // namespace

std::optional<DovecotSandbox> DovecotSandbox::Load(const std::string& directory) {
  std::string envFile = directory + "/env";
  if (!std::filesystem::exists(envFile)) return std::nullopt;
  std::map<std::string, std::string> values = ReadAssignments(envFile);
  DovecotSandbox sandbox;
  // All three ports must be in the file: a missing key reads as an empty string, on which stoi
  // throws. A missing text value just stays empty.
  sandbox.pop3Port = static_cast<uint16_t>(std::stoi(values["POP3_PORT"]));
  sandbox.pop3sPort = static_cast<uint16_t>(std::stoi(values["POP3S_PORT"]));
  sandbox.plainPort = static_cast<uint16_t>(std::stoi(values["PLAIN_PORT"]));
  sandbox.caFile = values["CA_FILE"];
  sandbox.wrongCaFile = values["WRONG_CA_FILE"];
  sandbox.maildir = values["MAILDIR"];
  sandbox.user = values["POP3_USER"];
  sandbox.password = values["POP3_PASSWORD"];
  sandbox.logFile = values["LOG_FILE"];
  return sandbox;
}

void DovecotSandbox::ResetMailbox(const std::vector<std::string>& messages) const {
  namespace fs = std::filesystem;
  fs::path root(maildir);
  // Clears everything, not only messages, so that nothing the server stored here about the old
  // mailbox survives.
  for (const auto& entry : fs::directory_iterator(root)) fs::remove_all(entry.path());
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(root / sub);
  for (size_t i = 0; i < messages.size(); ++i) {
    const std::string& text = messages[i];
    size_t wireSize = WithCrLf(text).size();
    std::ostringstream name;
    // S is the stored size and W the size with CR LF line ends: "a\nb\n" gives S=4 and W=6. Both
    // must be true, as Dovecot can take sizes from the name. The ending ":2," carries no flags.
    name << "1700000000.M" << (i + 1) << "P1.kestrel,S=" << text.size() << ",W=" << wireSize
         << ":2,";
    std::ofstream file(root / "cur" / name.str(), std::ios::binary);
    file << text;
  }
  // Comes last because files just written belong to the user running the tests.
  ChownTree(root);
}

size_t DovecotSandbox::MessageFiles() const {
  size_t count = 0;
  // Leaves out tmp, where a Maildir keeps deliveries that are not finished.
  for (const char* sub : {"cur", "new"}) {
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(maildir) / sub)) {
      if (entry.is_regular_file()) ++count;
    }
  }
  return count;
}

namespace {

std::vector<std::string> LogoutLines(const std::string& logFile) {
  std::ifstream file(logFile);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(file, line)) {
    if (line.find("Disconnected: Logged out") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

}  // namespace

// The log is written by the server's own processes a moment after a session ends: the
// count is taken once it has stopped changing, so that a session just ended is in it.
size_t DovecotSandbox::Logouts() const {
  size_t count = LogoutLines(logFile).size();
  for (int tries = 0; tries < 20; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    size_t now = LogoutLines(logFile).size();
    // Two equal readings 150 ms apart count as settled; a log that keeps growing is given up on
    // after 20 rounds, about 3 seconds.
    if (now == count) break;
    count = now;
  }
  return count;
}

std::string DovecotSandbox::LogoutAfter(size_t before) const {
  for (int tries = 0; tries < 100; ++tries) {
    std::vector<std::string> lines = LogoutLines(logFile);
    // The index is zero-based, so with `before` at 2 this is the third logout. The wait lasts
    // about 2 seconds at most.
    if (lines.size() > before) return lines[before];
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return {};
}

std::string WithCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    // Existing CR LF pairs pass unchanged, so converting twice is harmless: "a\nb\r\n" becomes
    // "a\r\nb\r\n". The test for index 0 avoids reading before the text.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

}  // namespace kestrel::test
