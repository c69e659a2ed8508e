// Any bytes as a server's replies to the POP3 or the SMTP client. The first byte picks
// the client (and, for POP3, whether mail stays on the server); the rest is cut at "~~"
// lines into replies, which a loopback peer sends one after each thing the client says
// (or after a short pause when it says nothing), closing the connection after the last.
// Every session ends, with the error its step names or none, whatever the replies.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "settings/exception.h"
#include "settings/file_io.h"
#include "settings/pump.h"
#include "store/idx_file.h"
#include "tests/fuzz/fuzz_files.h"
#include "transfer/pop3.h"
#include "transfer/raw_smtp.h"

namespace {

using namespace kestrel;

constexpr int kPauseMs = 5;

// The loopback peer: one listening socket for the whole run.
class TPeer {
 public:
  TPeer() {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listen_, 4) != 0 ||
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      std::abort();
    port_ = ntohs(address.sin_port);
  }
  uint16_t Port() const { return port_; }

  // Serves the client's connections until it is done: the replies go to the first ones,
  // any later connection is closed at once.
  void Serve(const std::vector<std::string>& replies, const std::atomic<bool>& done) {
    size_t next = 0;
    while (!done.load()) {
      pollfd waiting{listen_, POLLIN, 0};
      if (::poll(&waiting, 1, 10) <= 0) continue;
      const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      Converse(fd, replies, next);
      ::close(fd);
    }
  }

 private:
  static void Converse(int fd, const std::vector<std::string>& replies, size_t& next) {
    char buffer[65536];
    while (next < replies.size()) {
      const std::string& reply = replies[next++];
      if (::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) < 0) return;
      pollfd said{fd, POLLIN, 0};
      if (::poll(&said, 1, kPauseMs) > 0 && ::recv(fd, buffer, sizeof buffer, 0) <= 0) return;
    }
  }

  int listen_ = -1;
  uint16_t port_ = 0;
};

TPeer& Peer() {
  static TPeer peer;
  return peer;
}

// An outbox of two queued messages, written once and put back before every session.
struct TOutbox {
  std::string base = fuzz::ScratchDir() + "/out";
  std::string index, box;
  TOutbox() {
    {
      TMailBox out(base);
      for (const char* text : {"From: a@b.test\r\nTo: c@d.test, e@f.test\r\nSubject: one\r\n\r\n"
                               ".dot\r\nbody\r\n",
                               "From: a@b.test\r\nCc: g@h.test\r\n\r\nno subject"}) {
        TMailHead head;
        head.number = kNoMessage;
        head.state = sendstate::kQueued;
        TMemoryStream stream{std::string(text)};
        out.AppendMessage(head, stream);
      }
    }
    index = *ReadFileBytes(base + kIndexExtension, 1 << 20);
    box = *ReadFileBytes(base + kBoxExtension, 1 << 20);
  }
  void Restore() const {
    fuzz::WriteFile(base + kIndexExtension, index);
    fuzz::WriteFile(base + kBoxExtension, box);
  }
};

void ReceiveWith(TPump& pump, TPrompt& prompt, bool leave) {
  TPOP3 pop(pump, prompt);
  pop.SetHost("127.0.0.1");
  pop.SetEndpoint({TConnectionSecurity::kNone, Peer().Port(), {}});
  pop.SetUserName("user");
  pop.SetPassword("secret");
  pop.SetTimeOut(2);
  pop.SetLeaveOnServer(leave);
  pop.KnownUidls() = {"known-1"};
  pop.OnMessage = [](TPOP3&, TMailMessage&) {};
  pop.ReceiveMail();
}

void SendWith(TPump& pump, TPrompt& prompt) {
  static const TOutbox outbox;
  outbox.Restore();
  TRawSMTP smtp(pump, prompt, outbox.base, {1, 2});
  smtp.SetHost("127.0.0.1");
  smtp.SetEndpoint({TConnectionSecurity::kNone, Peer().Port(), {}});
  smtp.SetTimeOut(2);
  smtp.SetClientName("client.test");
  smtp.SetCredentials("user", "secret");
  smtp.SendRun();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t choice = data[0];
  std::string_view script(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::string> replies;
  for (const std::string& reply : fuzz::SplitInput(script, "~~", 64))
    if (!reply.empty()) replies.push_back(reply);
  std::atomic<bool> done{false};
  std::thread peer([&] { Peer().Serve(replies, done); });
  fuzz::TCancellingPrompt prompt;
  try {
    if (choice & 1)
      SendWith(TNullPump::Instance(), prompt);
    else
      ReceiveWith(TNullPump::Instance(), prompt, (choice & 2) != 0);
  } catch (const Exception&) {
    // The step's named error.
  }
  done = true;
  peer.join();
  return 0;
}
