#include "stress_power.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>

#include "addressbook/address_entries.h"
#include "settings/exception.h"
#include "store/file_handle.h"
#include "store/idx_file.h"
#include "store/maintenance.h"
#include "stress_model.h"
#include "stress_reader.h"

namespace kestrel::stress {
namespace {

namespace fs = std::filesystem;

constexpr char kIdentifierFile[] = "uidl";

// What became of one message (or one address entry) as the workload went: each text (or
// address) it was given and each deletion, with the step at which the call began. A claim
// made when a call returned names the first event it vouches for; a state rebuilt at step
// k must then show one of the events from there on that had begun before k.
struct TFate {
  struct TEvent {
    size_t begunAt;
    std::optional<std::string> value;  // a text sequence number or an address; none: deleted
  };
  std::vector<TEvent> events;
};
using TFatePtr = std::shared_ptr<TFate>;

// One recorded step, or a claim (checked against every state rebuilt after it).
struct TStep {
  enum class TKind { kWrite, kTruncate, kSync, kClaim } kind;
  std::string file;    // relative to the work directory
  int64_t offset = 0;  // of a write; the size of a cut
  std::string bytes;
  std::function<std::optional<std::string>(const std::string& dir, size_t moment)> claim;
};

class TRecorder final : public TFileRecorder {
 public:
  TRecorder(std::string dir, std::vector<TStep>& steps)
      : prefix_(std::move(dir) + "/"), steps_(steps) {}
  void Written(const std::string& name, int64_t offset, std::string_view bytes) override {
    steps_.push_back({TStep::TKind::kWrite, Relative(name), offset, std::string(bytes), {}});
  }
  void Truncated(const std::string& name, int64_t size) override {
    steps_.push_back({TStep::TKind::kTruncate, Relative(name), size, {}, {}});
  }
  void Synced(const std::string& name) override {
    steps_.push_back({TStep::TKind::kSync, Relative(name), 0, {}, {}});
  }

 private:
  std::string Relative(const std::string& name) const {
    return name.starts_with(prefix_) ? name.substr(prefix_.size()) : name;
  }
  std::string prefix_;
  std::vector<TStep>& steps_;
};

std::map<std::string, std::string> ReadDirectory(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

void WriteDirectory(const std::string& dir, const std::map<std::string, std::string>& files) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const auto& [name, bytes] : files)
    std::ofstream(fs::path(dir) / name, std::ios::binary) << bytes;
}

// The state of the workload's files as a workload runs it: what it may touch and claim.
class TContext {
 public:
  explicit TContext(std::string dir, int rounds, uint64_t seed)
      : dir_(std::move(dir)), rounds_(rounds), random_(seed), recorder_(dir_, steps_) {}

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  int Rounds() const { return rounds_; }
  size_t Now() const { return steps_.size(); }
  size_t Pick(size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(random_); }
  uint64_t NextSeq() { return seq_++; }

  void StartRecording() {
    snapshot_ = ReadDirectory(dir_);
    SetFileRecorderForTesting(&recorder_);
  }
  void StopRecording() { SetFileRecorderForTesting(nullptr); }

  // A new fate whose first event is already on disk before recording starts, or begins now.
  TFatePtr Begin(std::optional<std::string> value, TFatePtr fate = nullptr) {
    if (!fate) fate = std::make_shared<TFate>();
    fate->events.push_back({Now(), std::move(value)});
    return fate;
  }

  // The call that made the fate's last event returned: from now on a state shows that
  // event or a later one begun before it.
  void ClaimFate(const std::string& pair, int32_t id, const TFatePtr& fate, bool book = false);
  // From now on the box holds the text `seq` under some identity.
  void ClaimTextIn(const std::string& box, uint64_t seq);
  // From now on the first record of `id` in `box` is present and marked sent.
  void ClaimSent(const std::string& box, int32_t id);

  const std::vector<TStep>& Steps() const { return steps_; }
  const std::map<std::string, std::string>& Snapshot() const { return snapshot_; }

 private:
  void Claim(std::function<std::optional<std::string>(const std::string&, size_t)> check) {
    steps_.push_back({TStep::TKind::kClaim, {}, 0, {}, std::move(check)});
  }

  std::string dir_;
  int rounds_;
  std::mt19937_64 random_;
  uint64_t seq_ = 1;
  std::vector<TStep> steps_;
  std::map<std::string, std::string> snapshot_;
  TRecorder recorder_;
};

const TReadRecord* FirstRecord(const TReadPair& pair, int32_t id) {
  for (const TReadRecord& record : pair.records)
    if (record.id == id) return &record;
  return nullptr;
}

std::string ValueOf(const TReadRecord& record, bool book) {
  if (book) return record.entryAddress;
  return record.text && SeqOfText(*record.text) ? std::to_string(*SeqOfText(*record.text))
                                                : "(damaged)";
}

void TContext::ClaimFate(const std::string& pair, int32_t id, const TFatePtr& fate, bool book) {
  const size_t from = fate->events.size() - 1;
  Claim([=](const std::string& dir, size_t moment) -> std::optional<std::string> {
    const std::optional<TReadPair> read = ReadPair(dir + "/" + pair);
    const TReadRecord* record = read ? FirstRecord(*read, id) : nullptr;
    const bool present = record && !record->deleted;
    for (size_t e = from; e < fate->events.size() && fate->events[e].begunAt < moment; ++e) {
      const std::optional<std::string>& value = fate->events[e].value;
      if (!value ? !present : present && ValueOf(*record, book) == *value) return std::nullopt;
    }
    const std::optional<std::string>& saved = fate->events[from].value;
    return pair + " " + std::to_string(id) + " should hold " +
           (saved ? *saved : "nothing (deleted)") + " but holds " +
           (present ? ValueOf(*record, book) : std::string("nothing"));
  });
}

void TContext::ClaimTextIn(const std::string& box, uint64_t seq) {
  Claim([=](const std::string& dir, size_t) -> std::optional<std::string> {
    const std::optional<TReadPair> read = ReadPair(dir + "/" + box);
    if (read)
      for (const TReadRecord& record : read->records)
        if (!record.deleted && record.text == TextOf(seq)) return std::nullopt;
    return "text " + std::to_string(seq) + " is missing from " + box;
  });
}

void TContext::ClaimSent(const std::string& box, int32_t id) {
  Claim([=](const std::string& dir, size_t) -> std::optional<std::string> {
    const std::optional<TReadPair> read = ReadPair(dir + "/" + box);
    const TReadRecord* record = read ? FirstRecord(*read, id) : nullptr;
    if (record && !record->deleted && record->state == sendstate::kSent) return std::nullopt;
    return box + " " + std::to_string(id) + " lost its sent mark";
  });
}

// --- Workloads ---

struct TPowerWorkload {
  const char* name;
  std::vector<std::string> mailboxes;
  std::vector<std::string> books;
  std::function<void(TContext&)> run;
};

int32_t AppendText(TMailBox& box, uint64_t seq, bool durable, uint8_t state = sendstate::kReceived,
                   TAppendFiles* kept = nullptr) {
  TMailHead head;
  head.number = kNoMessage;
  head.state = state;
  head.unread = 1;
  head.address = "stress";
  head.subject = std::to_string(seq);
  TMemoryStream text(TextOf(seq));
  box.AppendMessage(head, text, durable, {}, kept);
  return head.number;
}

// Messages stored before recording starts, each claimed from the first step on.
std::map<int32_t, TFatePtr> Prepare(TContext& c, TMailBox& box, const std::string& name, int count,
                                    uint8_t state = sendstate::kReceived) {
  std::map<int32_t, TFatePtr> fates;
  for (int i = 0; i < count; ++i) {
    const uint64_t seq = c.NextSeq();
    fates[AppendText(box, seq, true, state)] = c.Begin(std::to_string(seq));
  }
  c.StartRecording();
  for (const auto& [id, fate] : fates) c.ClaimFate(name, id, fate);
  return fates;
}

void DurableAppends(TContext& c) {
  TMailBox box(c.Path("in"));
  c.StartRecording();
  for (int i = 0; i < 4 * c.Rounds(); ++i) {
    const uint64_t seq = c.NextSeq();
    TFatePtr fate = c.Begin(std::to_string(seq));
    TMailHead head;
    head.number = kNoMessage;
    head.subject = std::to_string(seq);
    if (i % 2 == 0) {
      TMemoryStream text(TextOf(seq));
      box.AppendMessage(head, text);
    } else {
      TFileStream file(box.BeginAppend(), TFileStream::TMode::kAppend);
      file.Write(TextOf(seq));
      file.Flush();
      box.CompleteAppend(head);
    }
    c.ClaimFate("in", head.number, fate);
  }
}

// As a receive files mail: each message appended without a flush of its own, the batch
// flushed once, and only then its identifiers appended to the identifier file and flushed.
// With `keptFiles`, as the receive run does it: the mailbox's files kept open through each
// batch and the marker of unflushed appends held from one batch to the next.
void FileBatches(TContext& c, bool keptFiles) {
  TMailBox box(c.Path("in"));
  TFileHandle::CreateIfMissing(c.Path(kIdentifierFile));
  c.StartRecording();
  for (int round = 0; round < c.Rounds(); ++round) {
    std::vector<std::pair<int32_t, TFatePtr>> batch;
    std::string identifiers;
    std::optional<TAppendFiles> kept;
    if (keptFiles) kept.emplace(box);
    for (int i = 0; i < 4; ++i) {
      const uint64_t seq = c.NextSeq();
      TFatePtr fate = c.Begin(std::to_string(seq));
      batch.emplace_back(AppendText(box, seq, false, sendstate::kReceived, kept ? &*kept : nullptr),
                         fate);
      identifiers += std::to_string(seq) + "\r\n";
    }
    kept.reset();
    box.Sync(/*keepMarker=*/keptFiles && round + 1 < c.Rounds());
    for (const auto& [id, fate] : batch) c.ClaimFate("in", id, fate);
    TFileHandle file(c.Path(kIdentifierFile), TFileHandle::TAccess::kReadWrite);
    file.WriteAt(file.Size(), identifiers);
    file.Sync();
  }
}

void ReceiveBatches(TContext& c) { FileBatches(c, false); }
void ReceiveBatchesKeptFiles(TContext& c) { FileBatches(c, true); }

void Marks(TContext& c) {
  TMailBox box(c.Path("out"));
  const std::map<int32_t, TFatePtr> fates = Prepare(c, box, "out", 8, sendstate::kQueued);
  std::vector<int32_t> ids;
  for (const auto& entry : fates) ids.push_back(entry.first);
  for (int round = 0; round < c.Rounds(); ++round) {
    const std::vector<int32_t> some = {ids[c.Pick(ids.size())], ids[c.Pick(ids.size())]};
    box.EditHeads(
        some,
        [](TMailHead& head) {
          head.unread = 0;
          return true;
        },
        false);
    box.EditHeads(
        some,
        [&](TMailHead& head) {
          head.label = static_cast<uint16_t>(1 + round % 7);
          return true;
        },
        false);
    const int32_t sent = ids[c.Pick(ids.size())];
    box.EditHeads({sent}, [](TMailHead& head) {
      head.state = sendstate::kSent;
      return true;
    });
    c.ClaimSent("out", sent);
  }
}

void Moves(TContext& c) {
  TMailBox in(c.Path("in"));
  TMailBox work(c.Path("work"));
  std::map<int32_t, TFatePtr> fates = Prepare(c, in, "in", 10);
  for (int round = 0; round < c.Rounds() && fates.size() >= 2; ++round) {
    std::vector<int32_t> ids;
    std::vector<uint64_t> seqs;
    for (int i = 0; i < 2; ++i) {
      auto it = std::next(fates.begin(), static_cast<long>(c.Pick(fates.size())));
      if (std::find(ids.begin(), ids.end(), it->first) != ids.end()) continue;
      ids.push_back(it->first);
      seqs.push_back(std::stoull(*it->second->events.front().value));
      c.Begin(std::nullopt, it->second);  // may leave the source from now on
    }
    in.MoveMessages(ids, work);
    for (uint64_t seq : seqs) c.ClaimTextIn("work", seq);
    for (int32_t id : ids) fates.erase(id);
  }
}

void ReplaceAndDelete(TContext& c) {
  TMailBox box(c.Path("in"));
  std::map<int32_t, TFatePtr> fates = Prepare(c, box, "in", 8);
  for (int round = 0; round < c.Rounds() && fates.size() >= 2; ++round) {
    auto replaced = std::next(fates.begin(), static_cast<long>(c.Pick(fates.size())));
    const uint64_t seq = c.NextSeq();
    c.Begin(std::to_string(seq), replaced->second);
    std::optional<TIdxRecord> record = box.GetRecord(replaced->first);
    TMailHead head;
    box.ReadHead(replaced->first, head);
    head.subject = std::to_string(seq);  // the summary names the new text, as an edit would
    StoreHead(head, *record);
    TMemoryStream text(TextOf(seq));
    box.ReplaceText(*record, text);
    c.ClaimFate("in", replaced->first, replaced->second);
    auto deleted = std::next(fates.begin(), static_cast<long>(c.Pick(fates.size())));
    c.Begin(std::nullopt, deleted->second);
    box.DeleteMessage(deleted->first);
    c.ClaimFate("in", deleted->first, deleted->second);
    fates.erase(deleted);
  }
}

void BookEntries(TContext& c) {
  TAddressBox book(c.Path("address"));
  c.StartRecording();
  std::map<std::string, std::pair<int32_t, TFatePtr>> entries;
  for (int round = 0; round < c.Rounds(); ++round) {
    for (int i = 0; i < 2; ++i) {
      const std::string nick = "n" + std::to_string(round) + "_" + std::to_string(i);
      TAddressNote note;
      note.head.Nickname = nick;
      note.head.Address = nick + "@a.example";
      TFatePtr fate = c.Begin(note.head.Address);
      AddNote(book, note);
      c.ClaimFate("address", note.head.Id, fate, true);
      entries[nick] = {note.head.Id, fate};
    }
    auto changed = std::next(entries.begin(), static_cast<long>(c.Pick(entries.size())));
    const std::string address = changed->first + "@b" + std::to_string(round) + ".example";
    c.Begin(address, changed->second.second);
    SetAddress(book, changed->first, address);
    c.ClaimFate("address", changed->second.first, changed->second.second, true);
    auto deleted = std::next(entries.begin(), static_cast<long>(c.Pick(entries.size())));
    c.Begin(std::nullopt, deleted->second.second);
    DeleteEntry(book, deleted->second.first);
    c.ClaimFate("address", deleted->second.first, deleted->second.second, true);
    entries.erase(deleted);
  }
}

std::vector<TPowerWorkload> Workloads() {
  return {
      {"appends, each flushed", {"in"}, {}, DurableAppends},
      {"receive batches and identifiers", {"in"}, {}, ReceiveBatches},
      {"receive batches, files kept open", {"in"}, {}, ReceiveBatchesKeptFiles},
      {"read, label and sent marks", {"out"}, {}, Marks},
      {"moves between mailboxes", {"in", "work"}, {}, Moves},
      {"replacing and deleting", {"in"}, {}, ReplaceAndDelete},
      {"address-book entries", {}, {"address"}, BookEntries},
  };
}

// --- Rebuilding and checking states ---

// What a file keeps of the writes made since its last flush: none, all, a part (see
// Build), or those up to one that is cut short at a sector boundary (a disk writes a
// 512-byte sector whole or not at all).
enum class TMode { kDrop, kKeep, kPart, kTorn };
constexpr size_t kSectorBytes = 512;

// How many bytes of a write that starts at `offset` survive when it is cut at a random
// sector boundary inside it (none when it lies within one sector).
size_t TornLength(int64_t offset, size_t count, std::mt19937_64& random) {
  const size_t start = static_cast<size_t>(offset);
  const size_t first = (start / kSectorBytes + 1) * kSectorBytes;
  if (first >= start + count) return random() % 2 == 0 ? 0 : count;
  const size_t boundaries = (start + count - 1 - first) / kSectorBytes + 1;
  return first + kSectorBytes * (random() % boundaries) - start;
}

class TStateBuilder {
 public:
  TStateBuilder(const std::vector<TStep>& steps, const std::map<std::string, std::string>& snapshot)
      : steps_(steps), snapshot_(snapshot) {}

  // The files after a power loss before step `moment`, each file kept as `modeOf` says.
  std::map<std::string, std::string> Build(size_t moment,
                                           const std::function<TMode(const std::string&)>& modeOf,
                                           std::mt19937_64& random) const {
    std::map<std::string, size_t> lastSync;
    for (size_t i = 0; i < moment; ++i)
      if (steps_[i].kind == TStep::TKind::kSync) lastSync[steps_[i].file] = i;
    std::map<std::string, std::string> files = snapshot_;
    std::map<std::string, std::vector<size_t>> unflushed;
    for (size_t i = 0; i < moment; ++i) {
      const TStep& step = steps_[i];
      if (step.kind != TStep::TKind::kWrite && step.kind != TStep::TKind::kTruncate) continue;
      auto synced = lastSync.find(step.file);
      if (synced != lastSync.end() && i < synced->second)
        Apply(files[step.file], step, step.bytes.size());
      else
        unflushed[step.file].push_back(i);
    }
    for (const auto& [file, indexes] : unflushed) {
      const TMode mode = modeOf(file);
      std::string& bytes = files[file];
      if (mode == TMode::kKeep) {
        for (size_t i : indexes) Apply(bytes, steps_[i], steps_[i].bytes.size());
      } else if (mode == TMode::kPart) {
        // Overwrites land in any order; a file grows in order, so the writes that extend
        // it are kept up to the first one lost.
        const size_t flushedSize = bytes.size();
        bool growing = true;
        for (size_t i : indexes) {
          const TStep& step = steps_[i];
          const bool extends = step.kind == TStep::TKind::kWrite &&
                               static_cast<size_t>(step.offset) + step.bytes.size() > flushedSize;
          const bool keep = random() % 2 == 0;
          if (extends && !(growing = growing && keep)) continue;
          if (extends || keep) Apply(bytes, step, step.bytes.size());
        }
      } else if (mode == TMode::kTorn) {
        const size_t kept = random() % (indexes.size() + 1);
        for (size_t k = 0; k < kept; ++k) {
          const TStep& step = steps_[indexes[k]];
          Apply(bytes, step,
                k + 1 == kept ? TornLength(step.offset, step.bytes.size(), random)
                              : step.bytes.size());
        }
      }
    }
    return files;
  }

 private:
  static void Apply(std::string& file, const TStep& step, size_t count) {
    if (step.kind == TStep::TKind::kTruncate) {
      file.resize(static_cast<size_t>(step.offset));
      return;
    }
    const size_t at = static_cast<size_t>(step.offset);
    if (file.size() < at + count) file.resize(at + count);
    file.replace(at, count, step.bytes, 0, count);
  }

  const std::vector<TStep>& steps_;
  const std::map<std::string, std::string>& snapshot_;
};

// Everything a state must satisfy whatever the workload claimed.
void CheckMailbox(const std::string& dir, const std::string& name,
                  std::vector<std::string>& faults) {
  const std::string base = dir + "/" + name;
  THeadList heads;
  int32_t bad = 0;
  try {
    TMailBox box(base);
    box.LoadHeads(heads);
    bad = CheckIndex(box);
    std::set<int32_t> seen;
    for (const TMailHead& head : heads) {
      if (!seen.insert(head.number).second) continue;
      TMemoryStream text;
      const std::optional<uint64_t> seq =
          box.ReadMessage(head.number, text) ? SeqOfText(text.Bytes()) : std::nullopt;
      if (!seq || text.Bytes() != TextOf(*seq))
        faults.push_back(name + " " + std::to_string(head.number) + " reads damaged");
    }
  } catch (const std::exception& e) {
    faults.push_back(name + " cannot be read: " + e.what());
    return;
  }
  if (bad != 0)
    faults.push_back(name + ": CheckIndex finds " + std::to_string(bad) + " bad records");
  const std::optional<TReadPair> read = ReadPair(base);
  if (!read) return faults.push_back(name + ": the independent reader finds no index");
  std::vector<const TReadRecord*> present;
  for (const TReadRecord& record : read->records)
    if (!record.deleted) present.push_back(&record);
  bool same = present.size() == heads.size();
  for (size_t i = 0; same && i < present.size(); ++i) {
    const TReadRecord& r = *present[i];
    const TMailHead& h = heads[i];
    same = r.id == h.number && r.state == h.state && r.unread == h.unread && r.label == h.label &&
           r.address == h.address && r.subject == h.subject;
    // A record rewritten in place when the power went may pair the new text with the old
    // summary (the sectors of one record are written one by one): the summary must name a
    // whole text, and the claims say which.
    if (same && (!r.text || !SeqOfText(*r.text) || r.subject.empty() ||
                 r.subject.find_first_not_of("0123456789") != std::string::npos))
      faults.push_back(name + " " + std::to_string(r.id) + " lists a summary that names no text");
  }
  if (!same) faults.push_back(name + ": the store lists other summaries than the file holds");
}

void CheckBook(const std::string& dir, const std::string& name, std::vector<std::string>& faults) {
  std::vector<TAddressHead> heads;
  try {
    TAddressBox book(dir + "/" + name);
    LoadEntryHeads(book, heads);
    if (const int32_t bad = CheckIndex(book); bad != 0)
      faults.push_back(name + ": CheckIndex finds " + std::to_string(bad) + " bad records");
  } catch (const std::exception& e) {
    faults.push_back(name + " cannot be read: " + e.what());
    return;
  }
  const std::optional<TReadPair> read = ReadPair(dir + "/" + name);
  if (!read) return faults.push_back(name + ": the independent reader finds no index");
  std::vector<const TReadRecord*> present;
  for (const TReadRecord& record : read->records)
    if (!record.deleted) present.push_back(&record);
  bool same = present.size() == heads.size();
  for (size_t i = 0; same && i < present.size(); ++i)
    same = present[i]->id == heads[i].Id && present[i]->nickname == heads[i].Nickname &&
           present[i]->entryAddress == heads[i].Address && present[i]->text;
  if (!same) faults.push_back(name + ": the store lists other entries than the file holds");
}

void CheckIdentifiers(const std::string& dir, std::vector<std::string>& faults) {
  std::ifstream in(dir + "/" + kIdentifierFile);
  if (!in) return;
  const std::optional<TReadPair> inbox = ReadPair(dir + "/in");
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    bool found = false;
    for (const TReadRecord& record : inbox ? inbox->records : std::vector<TReadRecord>{})
      found = found || (!record.deleted && record.text &&
                        line.find_first_not_of("0123456789") == std::string::npos &&
                        *record.text == TextOf(std::stoull(line)));
    if (!found)
      faults.push_back("identifier " + line + " names a message that is not in the inbox");
  }
}

TPowerResult Run(const TPowerWorkload& workload, const TPowerOptions& options, uint64_t seed) {
  TPowerResult result;
  result.workload = workload.name;
  const std::string work = options.directory + "/work", state = options.directory + "/state";
  fs::remove_all(work);
  fs::create_directories(work);
  TContext context(work, options.rounds, seed);
  try {
    workload.run(context);
  } catch (const std::exception& e) {
    result.faults.push_back(std::string("the workload failed: ") + e.what());
  }
  context.StopRecording();
  const std::vector<TStep>& steps = context.Steps();
  const TStateBuilder builder(steps, context.Snapshot());
  std::mt19937_64 random(seed);
  std::vector<TMode> modes = {TMode::kDrop, TMode::kKeep, TMode::kPart, TMode::kTorn};
  for (size_t moment = 0; moment <= steps.size(); ++moment) {
    if (moment > 0 && steps[moment - 1].kind == TStep::TKind::kClaim) continue;  // the same files
    for (int variant = 0; variant < 2 + options.randomStates; ++variant) {
      auto modeOf = [&](const std::string&) {
        return variant < 2 ? modes[static_cast<size_t>(variant)] : modes[random() % modes.size()];
      };
      WriteDirectory(state, builder.Build(moment, modeOf, random));
      ++result.states;
      std::vector<std::string> faults;
      for (const std::string& box : workload.mailboxes) CheckMailbox(state, box, faults);
      for (const std::string& book : workload.books) CheckBook(state, book, faults);
      CheckIdentifiers(state, faults);
      for (size_t i = 0; i < moment; ++i)
        if (steps[i].kind == TStep::TKind::kClaim)
          if (std::optional<std::string> fault = steps[i].claim(state, moment))
            faults.push_back(*fault);
      for (const std::string& fault : faults)
        if (result.faults.size() < 20)
          result.faults.push_back("power lost before step " + std::to_string(moment) + " (state " +
                                  std::to_string(variant) + "): " + fault);
    }
  }
  result.steps = static_cast<int64_t>(std::count_if(
      steps.begin(), steps.end(), [](const TStep& s) { return s.kind != TStep::TKind::kClaim; }));
  fs::remove_all(work);
  fs::remove_all(state);
  return result;
}

}  // namespace

std::vector<TPowerResult> RunPowerLoss(const TPowerOptions& options) {
  std::vector<TPowerResult> results;
  uint64_t seed = options.seed;
  for (const TPowerWorkload& workload : Workloads())
    results.push_back(Run(workload, options, seed++));
  return results;
}

}  // namespace kestrel::stress
