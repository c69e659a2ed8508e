// Sends message files through Kestrel's SMTP client in one session and prints the time
// and the peak memory. The files are first appended to a fresh outbox as queued messages
// (not timed), as the encoder would have stored them.
//
//   smtp_bench HOST PORT CAFILE USER PASSWORD OUTBOX_DIR FILE...
//
// Output, one line: "<messages> <seconds> <peak RSS in KiB>".

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/exception.h"
#include "app/prompt.h"
#include "app/pump.h"
#include "store/idx_file.h"
#include "store/mail_head.h"
#include "store/stream.h"
#include "transfer/raw_smtp.h"

namespace {

using namespace kestrel;

// Every question is a failure here: the benchmark's server accepts everything.
class TStopOnQuestion final : public TPrompt {
 public:
  int Ask(std::string_view text, TMsgKind, unsigned) override {
    std::fprintf(stderr, "unexpected question: %.*s\n", static_cast<int>(text.size()), text.data());
    return msgresult::kNo;
  }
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

int Run(int argc, char** argv) {
  if (argc < 8) {
    std::fprintf(stderr, "usage: smtp_bench HOST PORT CAFILE USER PASSWORD OUTBOX_DIR FILE...\n");
    return 2;
  }
  std::vector<std::string> files(argv + 7, argv + argc);
  std::vector<int32_t> ids = FillOutbox(std::string(argv[6]) + "/out", files);

  TStopOnQuestion prompt;
  TRawSMTP session(TNullPump::Instance(), prompt, std::string(argv[6]) + "/out", ids);
  session.SetHost(argv[1]);
  session.SetEndpoint({TConnectionSecurity::kStartTls, static_cast<uint16_t>(std::stoi(argv[2])), argv[3]});
  session.SetCredentials(argv[4], argv[5]);
  size_t sent = 0;
  session.OnMessageSent = [&sent](TRawSMTP&, int32_t) { ++sent; };

  auto start = std::chrono::steady_clock::now();
  session.SendRun();
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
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
