#pragma once
// A scripted SMTP peer on loopback for the faults a real server does not produce: replies
// cut into pieces across reads, garbage, a connection dropped at a chosen point, a stall.
// It serves one connection on its own thread, walking its script step by step, and keeps
// every byte the client wrote. Every wait is bounded, so a broken client cannot hang it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace kestrel::test {

class ScriptedSmtpServer {
 public:
  struct Step {
    enum class TRead { kNothing, kLine, kDataText };
    enum class TAfter { kGoOn, kClose, kStall };
    TRead read = TRead::kLine;        // what to read from the client first
    std::vector<std::string> pieces;  // then written one by one, with a pause between
    TAfter after = TAfter::kGoOn;
    int pauseMs = 0;  // before the first piece is written
  };

  // Steps for the common shapes.
  static Step Greeting(std::string reply) { return {Step::TRead::kNothing, {std::move(reply)}}; }
  static Step Reply(std::string reply) { return {Step::TRead::kLine, {std::move(reply)}}; }
  static Step Split(std::vector<std::string> pieces) {
    return {Step::TRead::kLine, std::move(pieces)};
  }
  static Step DataText(std::string reply) { return {Step::TRead::kDataText, {std::move(reply)}}; }
  static Step CloseAfter(Step step) {
    step.after = Step::TAfter::kClose;
    return step;
  }
  static Step StallAfter(Step step) {
    step.after = Step::TAfter::kStall;
    return step;
  }
  // The step's reply held back for `ms` milliseconds: a server that is slow to answer.
  static Step Slow(Step step, int ms) {
    step.pauseMs = ms;
    return step;
  }

  explicit ScriptedSmtpServer(std::vector<Step> script) : script_(std::move(script)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 1);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~ScriptedSmtpServer() {
    Join();
    ::close(listener_);
  }
  ScriptedSmtpServer(const ScriptedSmtpServer&) = delete;
  ScriptedSmtpServer& operator=(const ScriptedSmtpServer&) = delete;

  uint16_t port() const { return port_; }

  // Everything the client wrote, once the exchange is over.
  const std::string& Received() {
    Join();
    return received_;
  }
  // The same, cut into lines at CR LF.
  std::vector<std::string> ReceivedLines() {
    std::vector<std::string> lines;
    const std::string& all = Received();
    for (size_t at = 0; at < all.size();) {
      size_t end = all.find("\r\n", at);
      if (end == std::string::npos) end = all.size();
      lines.push_back(all.substr(at, end - at));
      at = end + 2;
    }
    return lines;
  }

 private:
  static constexpr int kWaitMs = 10000;  // no client keeps the server longer than this

  void Join() {
    if (thread_.joinable()) thread_.join();
  }

  void Serve() {
    pollfd waiting{listener_, POLLIN, 0};
    if (::poll(&waiting, 1, kWaitMs) != 1) return;
    int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    bool open = true;
    for (const Step& step : script_) {
      if (!ReadFor(fd, step.read)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(step.pauseMs));
      for (size_t i = 0; i < step.pieces.size(); ++i) {
        if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ::send(fd, step.pieces[i].data(), step.pieces[i].size(), MSG_NOSIGNAL);
      }
      if (step.after == Step::TAfter::kClose) {
        open = false;
        break;
      }
      if (step.after == Step::TAfter::kStall) break;
    }
    if (open) ReadUntil(fd, nullptr);  // the client's last words, up to its close
    ::close(fd);
  }

  bool ReadFor(int fd, Step::TRead read) {
    switch (read) {
      case Step::TRead::kNothing: return true;
      case Step::TRead::kLine: return ReadUntil(fd, "\r\n");
      case Step::TRead::kDataText: return ReadUntil(fd, "\r\n.\r\n");
    }
    return false;
  }

  // Reads until the bytes not yet consumed hold `end` (nullptr: until the client closes).
  bool ReadUntil(int fd, const char* end) {
    for (;;) {
      if (end) {
        size_t found = received_.find(end, consumed_);
        if (found != std::string::npos) {
          consumed_ = found + std::string_view(end).size();
          return true;
        }
      }
      pollfd readable{fd, POLLIN, 0};
      if (::poll(&readable, 1, kWaitMs) != 1) return false;
      char buffer[65536];
      ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) return false;
      received_.append(buffer, static_cast<size_t>(got));
    }
  }

  std::vector<Step> script_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
  std::string received_;
  size_t consumed_ = 0;  // bytes of received_ that earlier steps have read
};

}  // namespace kestrel::test
