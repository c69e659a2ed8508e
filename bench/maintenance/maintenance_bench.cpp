// kestrel_maintenance_bench: the timed side of bench/maintenance/run.sh.
//   generate BASE COUNT SIZE WASTE%  writes a mailbox of COUNT texts of about SIZE bytes in
//                                    which WASTE% of the box file belongs to deleted ones
//   stats|check|compress BASE        runs one maintenance operation
//   encrypt|decrypt BASE             enciphers / deciphers the mailbox (interactive hash)
// Each operation prints "<name> <seconds> s, peak memory <KiB> KiB".

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "settings/pump.h"
#include "store/idx_file.h"
#include "store/mail_head.h"
#include "store/mailbox_cipher.h"
#include "store/maintenance.h"

namespace {

using namespace kestrel;

// Written straight in the file format (one sequential pass) rather than by appending: a
// real append flushes twice per message, which would make building 100,000 take minutes.
void Generate(const std::string& base, int count, int size, int wastePercent) {
  std::mt19937 random(42);
  TFileStream box(base + ".BOX", TFileStream::TMode::kCreate);
  TFileStream index(base + ".IND", TFileStream::TMode::kCreate);
  TIdxHeader header = TIdxHeader::Fresh(45000.5);
  header.SetCounter(count);
  index.Write(header.bytes.data(), header.bytes.size());
  std::string text;
  for (int id = 1; id <= count; ++id) {
    const int length = size / 2 + static_cast<int>(random() % static_cast<unsigned>(size));
    text = "Subject: message " + std::to_string(id) + "\r\n\r\n";
    while (static_cast<int>(text.size()) < length) text += static_cast<char>('a' + random() % 26);
    box.Write(kBoxSeparator);
    TIdxRecord record;
    TMailHead head;
    head.number = id;
    head.subject = "message " + std::to_string(id);
    head.address = "sender@example.org";
    StoreHead(head, record);
    record.SetIdentity(id);
    record.SetDeleted(static_cast<int>(random() % 100) < wastePercent);
    record.SetOffset(static_cast<int32_t>(box.Position()));
    record.SetLength(length);
    box.Write(text);
    index.Write(record.bytes.data(), record.bytes.size());
  }
  box.Sync();
  index.Sync();
}

long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

template <typename F>
void Timed(const char* name, F&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%-9s %8.3f s, peak memory %ld KiB\n", name, seconds, PeakKiB());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string op = argv[1], base = argv[2];
  try {
    if (op == "generate" && argc == 6) {
      Generate(base, std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
      return 0;
    }
    TMailBox box(base);
    if (op == "stats") {
      Timed("stats", [&] {
        const TBoxStatistics s = Statistics(box);
        std::printf("%lld messages, box %lld bytes, waste %lld bytes\n",
                    static_cast<long long>(s.count), static_cast<long long>(s.boxSize),
                    static_cast<long long>(s.waste));
      });
    } else if (op == "check") {
      Timed("check", [&] { std::printf("%d bad records\n", CheckIndex(box)); });
    } else if (op == "compress") {
      Timed("compress", [&] { Compress(box, TNullPump::Instance()); });
    } else if (op == "encrypt") {
      Timed("encrypt", [&] { EncryptMailbox(box, "benchmark password"); });
    } else if (op == "decrypt") {
      Timed("decrypt", [&] { DecryptMailbox(box, "benchmark password"); });
    } else {
      return 2;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
