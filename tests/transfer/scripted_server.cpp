/*
 * Plays a fixed list of steps against a client on loopback, on a thread of its own. The builder
 * calls only append steps; Run puts an accept in front and starts the thread, and Serve then walks
 * the list, using the connection and the bytes read ahead without a lock. Received lines and
 * mismatches are shared with the test's thread, so they go through the mutex.
 */
#include "tests/transfer/scripted_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace kestrel::test {

namespace {

// How long the server waits for the client at most, in any step.
constexpr int kClientLimitMilliseconds = 20000;

// A hangup or an error also makes poll return above zero, so true does not promise data; the
// accept or recv that follows tells.
bool WaitReadable(int fd) {
  pollfd entry{fd, POLLIN, 0};
  return ::poll(&entry, 1, kClientLimitMilliseconds) > 0;
}

}  // namespace

// Binding to port 0 lets the kernel choose a free port, which getsockname reads back, so Port() is
// valid before Run.
ScriptedServer::ScriptedServer() {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), length);
  ::listen(listenFd_, 4);
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
}

// The shutdown wakes a thread still waiting for a connection. The descriptors are closed after the
// join, because the thread uses them until it ends.
ScriptedServer::~ScriptedServer() {
  ::shutdown(listenFd_, SHUT_RDWR);
  if (thread_.joinable()) thread_.join();
  if (fd_ != -1) ::close(fd_);
  ::close(listenFd_);
}

ScriptedServer& ScriptedServer::Expect(std::string line) {
  steps_.push_back({Step::kExpect, std::move(line)});
  return *this;
}
ScriptedServer& ScriptedServer::Send(std::string bytes) {
  steps_.push_back({Step::kSend, std::move(bytes)});
  return *this;
}
ScriptedServer& ScriptedServer::SendBytewise(std::string bytes) {
  steps_.push_back({Step::kSendBytewise, std::move(bytes)});
  return *this;
}
ScriptedServer& ScriptedServer::Stall() {
  steps_.push_back({Step::kStall, {}});
  return *this;
}
ScriptedServer& ScriptedServer::Close() {
  steps_.push_back({Step::kClose, {}});
  return *this;
}
ScriptedServer& ScriptedServer::Accept() {
  steps_.push_back({Step::kAccept, {}});
  return *this;
}
ScriptedServer& ScriptedServer::ReadRest() {
  steps_.push_back({Step::kReadRest, {}});
  return *this;
}

// Serve reads steps_ without the mutex, so no step may be added after this call.
void ScriptedServer::Run() {
  steps_.insert(steps_.begin(), Step{Step::kAccept, {}});
  thread_ = std::thread([this] { Serve(); });
}

std::vector<std::string> ScriptedServer::Received() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return received_;
}

std::vector<std::string> ScriptedServer::Failures() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return failures_;
}

void ScriptedServer::Record(const std::string& line) {
  std::lock_guard<std::mutex> guard(mutex_);
  received_.push_back(line);
}

void ScriptedServer::Fail(const std::string& text) {
  std::lock_guard<std::mutex> guard(mutex_);
  failures_.push_back(text);
}

// Bytes past the first CR LF stay in pending_, so two commands arriving in one read come out of
// two calls. On close, error or time limit it returns false, and an unfinished line is not
// recorded.
bool ScriptedServer::ReadLine(std::string& line) {
  for (;;) {
    size_t end = pending_.find("\r\n");
    if (end != std::string::npos) {
      line = pending_.substr(0, end);
      pending_.erase(0, end + 2);
      Record(line);
      return true;
    }
    if (fd_ == -1 || !WaitReadable(fd_)) return false;
    char buffer[4096];
    ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
    if (got <= 0) return false;
    pending_.append(buffer, static_cast<size_t>(got));
  }
}

void ScriptedServer::Serve() {
  for (const Step& step : steps_) {
    std::string line;
    switch (step.kind) {
      case Step::kAccept:
        if (fd_ != -1) ::close(fd_);
        fd_ = -1;
        // Leftovers of the old connection must not pass for the first line of the new one.
        pending_.clear();
        if (!WaitReadable(listenFd_)) {
          Fail("no connection came");
          return;
        }
        fd_ = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd_ == -1) return;
        break;
      case Step::kExpect:
        if (!ReadLine(line)) {
          Fail("expected \"" + step.text + "\", the client sent nothing more");
          return;
        }
        // A wrong line is noted, yet the script goes on, so the client still gets its replies.
        if (line != step.text) Fail("expected \"" + step.text + "\", got \"" + line + "\"");
        break;
      case Step::kSend: ::send(fd_, step.text.data(), step.text.size(), MSG_NOSIGNAL); break;
      case Step::kSendBytewise:
        for (char c : step.text) {
          ::send(fd_, &c, 1, MSG_NOSIGNAL);
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        break;
      case Step::kStall:
      case Step::kReadRest:
        while (ReadLine(line)) {
        }
        break;
      case Step::kClose:
        ::close(fd_);
        fd_ = -1;
        break;
    }
  }
}

}  // namespace kestrel::test
