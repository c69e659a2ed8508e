// Mail store figures on a generated mailbox of 100,000 messages of about 4 KB: listing the
// index against cat(1) reading it, sorting, marking 10,000 messages read, and moving
// 10,000 messages against dd(1) copying the same bytes. Each figure is the best of several
// runs. The mailbox lives in a temporary
// directory that is removed afterwards.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/box_registry.h"
#include "app/message_operations.h"
#include "settings/prompt.h"
#include "settings/setup_manager.h"
#include "settings/window_hub.h"
#include "resources/text_table.h"
#include "store/file_handle.h"
#include "store/idx_file.h"
#include "store/msg_attach_list.h"

namespace kestrel {
namespace {

constexpr int kMessages = 100000;
constexpr int kSelected = 10000;
constexpr int kRuns = 7;

class TSilentPrompt final : public TPrompt {
 public:
  int Ask(std::string_view, TMsgKind, unsigned) override { return msgresult::kOK; }
};

double Millis(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// The best of several runs: on a shared machine the fastest run is the one least disturbed
// by others, for our code and for the peer alike.
double Best(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// Runs a program with its output thrown away.
void Run(std::vector<std::string> args) {
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    std::fprintf(stderr, "%s failed\n", args[0].c_str());
}

std::string Word(std::mt19937& rng) {
  static const char* words[] = {"meeting",          "Re:",    "report", "\xD6\xD0\xCE\xC4",
                                "invoice",          "Fwd:",   "weekly", "project",
                                "\xB1\xA8\xB8\xE6", "update", "lunch",  "draft"};
  return words[rng() % std::size(words)];
}

// Writes the pair directly, record by record, as appending would leave it.
void Generate(const std::string& base) {
  { TMailBox make(base); }
  std::mt19937 rng(1997);
  TFileStream box(base + kBoxExtension, TFileStream::TMode::kAppend);
  TFileStream index(base + kIndexExtension, TFileStream::TMode::kAppend);
  int64_t offset = 0;
  std::string body;
  for (int id = 1; id <= kMessages; ++id) {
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
    size_t size = 3500 + rng() % 1200;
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
  header.SetCounter(kMessages);
  made.WriteHeader(header);
}

void Line(const char* what, double ms, const char* peer = nullptr, double peerMs = 0) {
  if (peer) {
    std::printf("%-34s %9.1f ms   | %-34s %9.1f ms   (%.2fx)\n", what, ms, peer, peerMs,
                ms / peerMs);
  } else {
    std::printf("%-34s %9.1f ms\n", what, ms);
  }
}

std::vector<int32_t> Selection(int phase) {
  std::vector<int32_t> numbers;
  for (int i = 0; i < kSelected; ++i) numbers.push_back(i * (kMessages / kSelected) + 1 + phase);
  return numbers;
}

int Main() {
  std::string dirPattern =
      (std::filesystem::temp_directory_path() / "kestrel-bench-XXXXXX").string();
  if (!mkdtemp(dirPattern.data())) return 1;
  const std::string dir = dirPattern;
  const std::string root = dir + "/mail";
  std::filesystem::create_directory(root);
  {
    TIniFile ini(dir + "/kestrel.INI");
    ini.WriteString("System", "mailroot", root);
    ini.WriteString("System", "inbox", "in");
    ini.WriteString("System", "outbox", "out");
    ini.WriteString("System", "trashbox", "trash");
  }
  const std::string inboxBase = root + "/in";
  std::printf("generating %d messages in %s ...\n", kMessages, dir.c_str());
  Generate(inboxBase);
  std::printf("index %.1f MB, box %.1f MB\n",
              std::filesystem::file_size(inboxBase + kIndexExtension) / 1e6,
              std::filesystem::file_size(inboxBase + kBoxExtension) / 1e6);

  TMailBox inbox(inboxBase);
  // Interleaved, so that both sides meet the same conditions.
  THeadList heads;
  std::vector<double> loads, cats;
  for (int i = 0; i < kRuns; ++i) {
    heads.clear();  // the previous list goes before the clock starts
    heads.shrink_to_fit();
    loads.push_back(Millis([&] { inbox.LoadHeads(heads); }));
    cats.push_back(Millis([&] { Run({"cat", inboxBase + kIndexExtension}); }));
  }
  const double load = Best(loads), cat = Best(cats);
  Line("LoadHeads (100000 heads)", load, "cat index > /dev/null", cat);

  struct Sort {
    const char* name;
    int key;
    bool ascending;
  };
  for (const Sort& s : {Sort{"SortHeads subject ascending", sortkey::kSubject, true},
                        Sort{"SortHeads subject descending", sortkey::kSubject, false},
                        Sort{"SortHeads date ascending", sortkey::kDate, true},
                        Sort{"SortHeads date descending", sortkey::kDate, false}}) {
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
      THeadList copy = heads;
      times.push_back(Millis([&] { SortHeads(copy, s.key, s.ascending); }));
    }
    Line(s.name, Best(times));
  }

  TSetupManager setup(dir + "/kestrel.INI");
  TNullWindowHub hub;
  TSilentPrompt prompt;
  TMsgAttachList attachments;
  TBoxRegistry registry(setup, hub);
  TMessageOperations operations(registry, attachments, hub, prompt);
  const std::string inboxName(LoadText(kInboxNameText));
  const std::string box = registry.NewBox("bench");

  std::vector<double> unread;
  for (int i = 0; i < kRuns; ++i) {
    unread.push_back(Millis(
        [&] { operations.SetUnread(inboxName, Selection(0), static_cast<uint8_t>(i % 2)); }));
  }
  Line("SetUnread on 10000 messages", Best(unread), "cat index > /dev/null", cat);

  std::vector<double> moves, copies;
  for (int phase = 0; phase < 5; ++phase) {
    moves.push_back(
        Millis([&] { operations.TransferMessages(inboxName, Selection(phase + 1), "bench"); }));
    int64_t bytes = 0;
    TMailBox target(root + "/" + box);
    std::vector<TIdxRecord> records;
    target.ReadAllRecords(records);
    for (const auto& r : records) bytes += r.Length() + 16;
    bytes /= phase + 1;
    copies.push_back(Millis([&] {
      Run({"dd", "if=" + inboxBase + kBoxExtension, "of=" + dir + "/copy", "bs=65536",
           "count=" + std::to_string(bytes / 65536 + 1), "conv=fdatasync"});
    }));
  }
  Line("TransferMessages of 10000 messages", Best(moves), "dd same bytes, fdatasync", Best(copies));

  std::filesystem::remove_all(dir);
  return 0;
}

}  // namespace
}  // namespace kestrel

int main() { return kestrel::Main(); }
