// Fetches every message of a POP3 mailbox with TPOP3 (left on the server) and files each
// one as a file of its own in a directory, flushed to disk (fdatasync) as mpop's Maildir
// delivery flushes each message; prints the count, the bytes and the seconds taken.
//
//   pop3_bench HOST PORT none|tls|starttls CAFILE USER PASSWORD OUTDIR

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/support/bench_support.h"
#include "settings/exception.h"
#include "settings/prompt.h"
#include "settings/pump.h"
#include "store/stream.h"
#include "transfer/pop3.h"

int main(int argc, char** argv) {
  using namespace kestrel;
  if (argc != 8) {
    std::fprintf(stderr, "usage: %s HOST PORT none|tls|starttls CAFILE USER PASSWORD OUTDIR\n",
                 argv[0]);
    return 2;
  }
  bench::TBenchPrompt prompt(msgresult::kCancel);
  TPOP3 pop(TNullPump::Instance(), prompt);
  pop.SetHost(argv[1]);
  pop.SetEndpoint(
      {ParseConnectionSecurity(argv[3]), static_cast<uint16_t>(std::atoi(argv[2])), argv[4]});
  pop.SetUserName(argv[5]);
  pop.SetPassword(argv[6]);
  pop.SetLeaveOnServer(true);
  std::string outDir = argv[7];
  long count = 0;
  long long bytes = 0;
  pop.OnMessage = [&](TPOP3&, TMailMessage& message) {
    TFileStream file(outDir + "/" + std::to_string(++count) + ".eml", TFileStream::TMode::kCreate);
    bytes += file.CopyFrom(message.Stream(), message.Stream().Size());
    file.Sync();
  };
  auto start = std::chrono::steady_clock::now();
  try {
    pop.ReceiveMail();
  } catch (const Exception& error) {
    std::fprintf(stderr, "pop3_bench: %s\n", error.Message().c_str());
    return 1;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%ld %lld %.3f\n", count, bytes, seconds);
  return 0;
}
