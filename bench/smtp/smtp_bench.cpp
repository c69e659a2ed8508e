// Sends message files in one SMTP session and prints the time and the peak memory: either
// through the client alone ("session") or through the send queue, which also marks each
// message sent in the outbox as soon as the server accepted it ("queue"). The files are
// first appended to the outbox of a fresh mail directory as queued messages (not timed),
// as the encoder would have stored them.
//
//   smtp_bench session|queue HOST PORT CAFILE USER PASSWORD MAIL_DIR FILE...
//
// CAFILE "-" sends in the clear without a login (a server that relays for loopback).
// Output, one line: "<messages> <seconds> <peak RSS in KiB>".

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/bench_support.h"
#include "settings/exception.h"
#include "settings/file_io.h"
#include "settings/password_store.h"
#include "settings/prompt.h"
#include "settings/pump.h"
#include "app/system_manager.h"
#include "settings/window_hub.h"
#include "store/idx_file.h"
#include "store/mail_head.h"
#include "store/stream.h"
#include "transfer/raw_smtp.h"
#include "transfer/send_queue.h"

namespace {

using namespace kestrel;

class TOnePassword final : public TPasswordStore {
 public:
  explicit TOnePassword(std::string password) : password_(std::move(password)) {}
  std::string Read(const TPasswordSlot&) override { return password_; }
  void Save(const TPasswordSlot&, std::string_view) override {}

 private:
  std::string password_;
};

std::vector<int32_t> FillOutbox(const std::string& base, const std::vector<std::string>& files) {
  TMailBox box(base);
  std::vector<int32_t> ids;
  for (const std::string& file : files) {
    TMailHead head;
    head.number = kNoMessage;
    head.state = sendstate::kQueued;
    TFileStream stream(file, TFileStream::TMode::kRead);  // streamed, never read whole
    box.AppendMessage(head, stream);
    ids.push_back(head.number);
  }
  return ids;
}

long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

struct TBenchArgs {
  std::string host, port, caFile, user, password, mailDir;
  bool Plain() const { return caFile == "-"; }
};

std::string WriteSettings(const TBenchArgs& args) {
  std::string path = JoinPath(args.mailDir, "kestrel.ini");
  WriteFileAtomically(path,
                      "[System]\r\nInitialized=1\r\nmailroot=" + args.mailDir +
                          "\r\ninbox=in\r\noutbox=out\r\ntrashbox=trash\r\n"
                          "addressbox=address\r\n[Connection]\r\nSMTPHost=" +
                          args.host +
                          (args.Plain() ? "\r\nSMTPSecurity=None\r\nSMTPAuth=0"
                                        : "\r\nSMTPSecurity=STARTTLS\r\nCAFile=" + args.caFile) +
                          "\r\nSMTPPort=" + args.port + "\r\nSMTPAccount=" + args.user + "\r\n");
  return path;
}

// The client alone: one TRawSMTP session over the outbox, nothing marked.
size_t SendSession(const TBenchArgs& args, const std::vector<int32_t>& ids) {
  bench::TBenchPrompt prompt(msgresult::kNo);  // a question is a failure: the server accepts all
  TRawSMTP session(TNullPump::Instance(), prompt, JoinPath(args.mailDir, "out"), ids);
  session.SetHost(args.host);
  session.SetEndpoint({args.Plain() ? TConnectionSecurity::kNone : TConnectionSecurity::kStartTls,
                       static_cast<uint16_t>(std::stoi(args.port)),
                       args.Plain() ? "" : args.caFile});
  session.SetCredentials(args.user, args.password, !args.Plain());
  size_t sent = 0;
  session.OnMessageSent = [&sent](TRawSMTP&, int32_t) { ++sent; };
  session.SendRun();
  return sent;
}

// The send-queue command as the program runs it: the queued messages read from the
// outbox, one session, each message marked sent the moment the server accepted it. The
// system manager exists before (as it does in the program), so its start is not timed.
void SendQueue(TSystemManager& manager, TPasswordStore& password) {
  TSendQueue(manager, password, TNullPump::Instance()).SendQueue();
}

size_t SentOf(TSystemManager& manager, TPasswordStore& password, const std::vector<int32_t>& ids) {
  return ids.size() - TSendQueue(manager, password, TNullPump::Instance()).QueuedMessages().size();
}

int Run(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (argc < 9 || (mode != "session" && mode != "queue")) {
    std::fprintf(
        stderr,
        "usage: smtp_bench session|queue HOST PORT CAFILE USER PASSWORD MAIL_DIR FILE...\n");
    return 2;
  }
  TBenchArgs args{argv[2], argv[3], argv[4], argv[5], argv[6], argv[7]};
  std::vector<std::string> files(argv + 8, argv + argc);
  std::vector<int32_t> ids = FillOutbox(JoinPath(args.mailDir, "out"), files);

  bench::TBenchPrompt prompt(msgresult::kNo);
  TNullWindowHub windows;
  TOnePassword password(args.password);
  std::optional<TSystemManager> manager;
  if (mode == "queue") manager.emplace(WriteSettings(args), windows, prompt);
  auto start = std::chrono::steady_clock::now();
  size_t sent = 0;
  if (mode == "session") {
    sent = SendSession(args, ids);
  } else {
    SendQueue(*manager, password);
  }
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (mode == "queue") sent = SentOf(*manager, password, ids);
  std::printf("%zu %.3f %ld\n", sent, took.count(), PeakKiB());
  return sent == ids.size() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const kestrel::Exception& e) {
    std::fprintf(stderr, "smtp_bench: %s\n", e.Message().c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "smtp_bench: %s\n", e.what());
  }
  return 1;
}
