// store_bench: the timed side of bench/store/run.sh, one operation per call; each timed
// operation prints its own seconds (the work inside the process, without its start-up).
//   store_bench generate BASE COUNT BYTES  writes a mailbox of COUNT messages of about BYTES
//   store_bench load BASE                  LoadHeads
//   store_bench read BASE                  the floor of its reading: the index read in blocks
//                                          of the size LoadHeads reads, without any heads
//   store_bench fresh BASE                 the floor of its memory: filling as many bytes of
//                                          fresh memory (large pages asked for) as LoadHeads
//                                          allocates for that mailbox
//   store_bench sort BASE KEY ASCENDING    SortHeads of the loaded list (the load not timed)
//   store_bench init DIR                   a mail directory (settings, an inbox of 100,000
//                                          messages of about 4 KB, a user mailbox "bench")
//   store_bench unread DIR ROUND           SetUnread on 10,000 inbox messages
//   store_bench move DIR ROUND             TransferMessages of 10,000 inbox messages to "bench"
//   store_bench moved-bytes DIR ROUND      the box bytes (texts and separators) that move moves

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/box_registry.h"
#include "app/message_operations.h"
#include "bench/support/bench_support.h"
#include "settings/prompt.h"
#include "settings/setup_manager.h"
#include "settings/window_hub.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "store/file_handle.h"
#include "store/idx_file.h"
#include "store/large_pages.h"
#include "store/msg_attach_list.h"

namespace kestrel {
namespace {

constexpr int kMessages = 100000;
constexpr int kSelected = 10000;

void PrintSeconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  std::printf("%.6f\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

std::string Word(std::mt19937& rng) {
  static const char* words[] = {"meeting",          "Re:",    "report", "\xD6\xD0\xCE\xC4",
                                "invoice",          "Fwd:",   "weekly", "project",
                                "\xB1\xA8\xB8\xE6", "update", "lunch",  "draft"};
  return words[rng() % std::size(words)];
}

// Writes the pair directly, record by record, as appending would leave it.
void Generate(const std::string& base, int count, size_t bodyBytes) {
  { TMailBox make(base); }
  std::mt19937 rng(1997);
  TFileStream box(base + kBoxExtension, TFileStream::TMode::kAppend);
  TFileStream index(base + kIndexExtension, TFileStream::TMode::kAppend);
  int64_t offset = 0;
  std::string body;
  for (int id = 1; id <= count; ++id) {
    TMailHead head;
    head.number = id;
    head.unread = rng() % 2;
    head.priority = static_cast<uint8_t>(rng() % 3 * 2 + 1);
    head.date = 34700 + (rng() % 11000) + (rng() % 86400) / 86400.0;
    // The address is kept in display form: mostly a name, sometimes a bare address.
    static const char* names[] = {"Wang Xiaoming", "\xC0\xEE\xC3\xF7",         "Li Hua",
                                  "Anna Schmidt",  "\xD5\xC5\xCE\xB0\xB9\xFA", "Support Team",
                                  "Chen Jing"};
    head.address = rng() % 10 < 7 ? std::string(names[rng() % std::size(names)])
                                  : "user" + std::to_string(rng() % 5000) + "@example.cn";
    head.subject = Word(rng) + " " + Word(rng) + " " + Word(rng) + " " + std::to_string(id);
    size_t size = bodyBytes + rng() % (bodyBytes / 3 + 1);
    body = "From: " + head.address + "\r\nSubject: " + head.subject + "\r\n\r\n";
    while (body.size() + 2 < size)
      body += "The quick brown fox jumps over the lazy dog, line by line.\r\n";
    box.Write(kBoxSeparator);
    offset += static_cast<int64_t>(kSeparatorSize);
    box.Write(body);
    TIdxRecord record;
    StoreHead(head, record);
    record.SetIdentity(id);
    record.SetOffset(static_cast<int32_t>(offset));
    record.SetLength(static_cast<int32_t>(body.size()));
    index.Write(record.bytes.data(), record.bytes.size());
    offset += static_cast<int64_t>(body.size());
  }
  box.Sync();
  index.Sync();
  TMailBox made(base);
  TIdxHeader header = made.ReadHeader();
  header.SetCounter(count);
  made.WriteHeader(header);
}

// Reads the whole index as LoadHeads does (blocks of 512 records into one buffer).
void ReadIndex(const std::string& base) {
  const TFileHandle index(base + kIndexExtension, TFileHandle::TAccess::kRead);
  std::vector<TIdxRecord> block(512);
  for (int64_t at = 0;;) {
    const size_t got = index.ReadAt(at, block.data(), block.size() * sizeof(TIdxRecord));
    if (got == 0) return;
    at += static_cast<int64_t>(got);
  }
}

// Bytes of this process's memory in use (resident).
size_t ResidentBytes() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  unsigned long long pages = 0, resident = 0;
  if (statm == nullptr || std::fscanf(statm, "%llu %llu", &pages, &resident) != 2)
    throw std::runtime_error("cannot read /proc/self/statm");
  std::fclose(statm);
  return static_cast<size_t>(resident) * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

// The fresh memory that loading the mailbox's heads fills (the list and its texts).
size_t HeadBytes(const std::string& base) {
  TMailBox box(base);
  const size_t before = ResidentBytes();
  THeadList heads;
  box.LoadHeads(heads);
  return ResidentBytes() - before;
}

// Fills that many bytes of fresh memory, as the heads fill theirs.
void FillFresh(size_t bytes) {
  std::unique_ptr<char[]> memory(new char[bytes]);
  PreferLargePages(memory.get(), bytes);
  std::memset(memory.get(), 1, bytes);
}

// The 10,000 messages of a round: every tenth, a different set each round.
std::vector<int32_t> Selection(int round) {
  std::vector<int32_t> numbers;
  for (int i = 0; i < kSelected; ++i)
    numbers.push_back(i * (kMessages / kSelected) + 1 + round % (kMessages / kSelected));
  return numbers;
}

std::string Settings(const std::string& dir) { return dir + "/kestrel.INI"; }

void Init(const std::string& dir) {
  const std::string root = dir + "/mail";
  std::filesystem::create_directories(root);
  {
    TIniFile ini(Settings(dir));
    ini.WriteString("System", "mailroot", root);
    ini.WriteString("System", "inbox", "in");
    ini.WriteString("System", "outbox", "out");
    ini.WriteString("System", "trashbox", "trash");
  }
  Generate(root + "/in", kMessages, 3500);
  TSetupManager setup(Settings(dir));
  TNullWindowHub hub;
  TBoxRegistry(setup, hub).NewBox("bench");
}

// The mailbox operations on the mail directory made by Init.
void WithOperations(const std::string& dir,
                    const std::function<void(TMessageOperations&, const std::string&)>& work) {
  TSetupManager setup(Settings(dir));
  TNullWindowHub hub;
  bench::TBenchPrompt prompt(msgresult::kOK, true);
  TMsgAttachList attachments;
  TBoxRegistry registry(setup, hub);
  TMessageOperations operations(registry, attachments, hub, prompt);
  work(operations, std::string(LoadText(text::kInbox)));
}

int64_t MovedBytes(const std::string& dir, int round) {
  TMailBox inbox(dir + "/mail/in");
  int64_t bytes = 0;
  for (int32_t id : Selection(round)) {
    if (std::optional<TIdxRecord> record = inbox.GetRecord(id))
      bytes += record->Length() + static_cast<int64_t>(kSeparatorSize);
  }
  return bytes;
}

int Main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto is = [&](const char* op, size_t count) {
    return args.size() == count && args[0] == op;
  };
  if (is("generate", 4)) {
    Generate(args[1], std::atoi(args[2].c_str()), static_cast<size_t>(std::atoi(args[3].c_str())));
  } else if (is("load", 2)) {
    TMailBox box(args[1]);
    THeadList heads;
    PrintSeconds([&] { box.LoadHeads(heads); });
  } else if (is("read", 2)) {
    PrintSeconds([&] { ReadIndex(args[1]); });
  } else if (is("fresh", 2)) {
    const size_t bytes = HeadBytes(args[1]);
    PrintSeconds([&] { FillFresh(bytes); });
  } else if (is("sort", 4)) {
    THeadList heads;
    TMailBox(args[1]).LoadHeads(heads);
    PrintSeconds([&] { SortHeads(heads, std::atoi(args[2].c_str()), args[3] == "1"); });
  } else if (is("init", 2)) {
    Init(args[1]);
  } else if (is("unread", 3)) {
    const int round = std::atoi(args[2].c_str());
    WithOperations(args[1], [&](TMessageOperations& operations, const std::string& inbox) {
      PrintSeconds(
          [&] { operations.SetUnread(inbox, Selection(0), static_cast<uint8_t>(round % 2)); });
    });
  } else if (is("move", 3)) {
    const int round = std::atoi(args[2].c_str());
    WithOperations(args[1], [&](TMessageOperations& operations, const std::string& inbox) {
      PrintSeconds([&] { operations.TransferMessages(inbox, Selection(round), "bench"); });
    });
  } else if (is("moved-bytes", 3)) {
    std::printf("%lld\n", static_cast<long long>(MovedBytes(args[1], std::atoi(args[2].c_str()))));
  } else {
    std::fprintf(
        stderr,
        "usage: store_bench generate|load|read|fresh|sort|init|unread|move|moved-bytes ...\n");
    return 2;
  }
  return 0;
}

}  // namespace
}  // namespace kestrel

int main(int argc, char** argv) {
  try {
    return kestrel::Main(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
