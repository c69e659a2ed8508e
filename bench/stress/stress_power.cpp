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
#include <tuple>
#include <chrono>

#include "addressbook/address_entries.h"
#include "settings/exception.h"
#include "store/file_handle.h"
#include "store/idx_file.h"
#include "store/maintenance.h"
#include "settings/file_recorder.h"
#include "settings/ini_file.h"
#include "settings/root_files.h"
#include "settings/pump.h"
#include "settings/setting_keys.h"
#include "settings/setup_manager.h"
#include "store/mailbox_cipher.h"
#include "transfer/identifier_log.h"
#include "stress_model.h"
#include "stress_workload.h"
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
  // An event begun at index 40 can show from moment 41 on, since a state at moment k holds the
  // steps 0 to k - 1 and step 40 is the first the call can have made.
  struct TEvent {
    size_t begunAt;
    std::optional<std::string> value;  // a text sequence number or an address; none: deleted
  };
  std::vector<TEvent> events;
};
using TFatePtr = std::shared_ptr<TFate>;

// One recorded step, or a claim (checked against every state rebuilt after it). Files are
// followed by identity, as the file system does: a rename moves the file, not its bytes.
struct TStep {
  enum class TKind { kWrite, kTruncate, kSync, kCreate, kRename, kRemove, kDirSync, kClaim };
  TKind kind = TKind::kClaim;
  int file = -1;       // the file written, cut, flushed or created
  std::string name;    // created, removed, renamed from (relative to the work directory)
  std::string to;      // renamed to
  int64_t offset = 0;  // of a write; the size of a cut
  std::string bytes;
  std::function<std::optional<std::string>(const std::string& dir, size_t moment,
                                           const std::map<std::string, std::string>& notes)>
      claim;

  bool ChangesNames() const {
    return kind == TKind::kCreate || kind == TKind::kRename || kind == TKind::kRemove;
  }
};

class TRecorder final : public TFileRecorder {
 public:
  TRecorder(std::string dir, std::vector<TStep>& steps)
      : dir_(std::move(dir)), prefix_(dir_ + "/"), steps_(steps) {}

  // The files there are when recording starts, numbered in name order.
  void Start(const std::map<std::string, std::string>& files) {
    names_.clear();
    next_ = 0;
    for (const auto& entry : files) names_[entry.first] = next_++;
  }
  int FirstNewFile() const { return static_cast<int>(names_.size()); }

  void Written(const std::string& name, int64_t offset, std::string_view bytes) override {
    if (Inside(name)) Push(TStep::TKind::kWrite, FileOf(name), {}, {}, offset, bytes);
  }
  void Truncated(const std::string& name, int64_t size) override {
    if (Inside(name)) Push(TStep::TKind::kTruncate, FileOf(name), {}, {}, size);
  }
  void Synced(const std::string& name) override {
    if (Inside(name)) Push(TStep::TKind::kSync, FileOf(name));
  }
  void Created(const std::string& name) override {
    if (!Inside(name)) return;
    names_[Relative(name)] = next_;
    Push(TStep::TKind::kCreate, next_++, Relative(name));
  }
  void Renamed(const std::string& from, const std::string& to) override {
    if (!Inside(from) || !Inside(to)) return;
    const int file = FileOf(from);
    names_.erase(Relative(from));
    names_[Relative(to)] = file;
    Push(TStep::TKind::kRename, file, Relative(from), Relative(to));
  }
  void Removed(const std::string& name) override {
    if (!Inside(name)) return;
    Push(TStep::TKind::kRemove, FileOf(name), Relative(name));
    names_.erase(Relative(name));
  }
  void DirectorySynced(const std::string& directory) override {
    if (directory == dir_) Push(TStep::TKind::kDirSync, -1);
  }

 private:
  void Push(TStep::TKind kind, int file, std::string name = {}, std::string to = {},
            int64_t offset = 0, std::string_view bytes = {}) {
    TStep step;
    step.kind = kind;
    step.file = file;
    step.name = std::move(name);
    step.to = std::move(to);
    step.offset = offset;
    step.bytes = bytes;
    steps_.push_back(std::move(step));
  }
  bool Inside(const std::string& name) const {
    return name.starts_with(prefix_) && name.find('/', prefix_.size()) == std::string::npos;
  }
  std::string Relative(const std::string& name) const { return name.substr(prefix_.size()); }
  // A file made behind the recorder's back counts as made now, its name not yet durable.
  int FileOf(const std::string& name) {
    auto it = names_.find(Relative(name));
    if (it != names_.end()) return it->second;
    Created(name);
    return names_[Relative(name)];
  }

  std::string dir_, prefix_;
  std::vector<TStep>& steps_;
  std::map<std::string, int> names_;
  int next_ = 0;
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

using TNotes = std::map<std::string, std::string>;
using TClaim = std::function<std::optional<std::string>(const std::string&, size_t, const TNotes&)>;

// The state of the workload's files as a workload runs it: what it may touch and claim.
class TContext {
 public:
  explicit TContext(std::string dir, int rounds, uint64_t seed)
      : dir_(std::move(dir)), rounds_(rounds), random_(seed), recorder_(dir_, steps_) {}

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  const std::string& Directory() const { return dir_; }
  int Rounds() const { return rounds_; }
  size_t Now() const { return steps_.size(); }
  size_t Pick(size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(random_); }
  uint64_t NextSeq() { return seq_++; }

  void StartRecording() {
    snapshot_ = ReadDirectory(dir_);
    recorder_.Start(snapshot_);
    SetFileRecorderForTesting(&recorder_);
  }
  void StopRecording() { SetFileRecorderForTesting(nullptr); }

  // A new fate whose first event is already on disk before recording starts, or begins now.
  TFatePtr Begin(std::optional<std::string> value, TFatePtr fate = nullptr) {
    if (!fate) fate = std::make_shared<TFate>();
    // Must run before the store is called, so that no write of the call has an index below
    // begunAt.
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
  // As ClaimFate, for a value `valueOf` reads from a state (nullopt: none there).
  void ClaimValue(
      const std::string& what, const TFatePtr& fate,
      std::function<std::optional<std::string>(const std::string& dir, const TNotes& notes)>
          valueOf);

  const std::vector<TStep>& Steps() const { return steps_; }
  const std::map<std::string, std::string>& Snapshot() const { return snapshot_; }

 private:
  void Claim(TClaim check) {
    TStep step;
    step.claim = std::move(check);
    steps_.push_back(std::move(step));
  }

  std::string dir_;
  int rounds_;
  std::mt19937_64 random_;
  uint64_t seq_ = 1;
  std::vector<TStep> steps_;
  std::map<std::string, std::string> snapshot_;
  // Set up from dir_ and steps_, so it is declared after both. It refers to steps_ of this very
  // object, hence a context is passed by reference and not copied.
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
  Claim([=](const std::string& dir, size_t moment, const TNotes&) -> std::optional<std::string> {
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
  Claim([=](const std::string& dir, size_t, const TNotes&) -> std::optional<std::string> {
    const std::optional<TReadPair> read = ReadPair(dir + "/" + box);
    if (read)
      for (const TReadRecord& record : read->records)
        if (!record.deleted && record.text == TextOf(seq)) return std::nullopt;
    return "text " + std::to_string(seq) + " is missing from " + box;
  });
}

void TContext::ClaimSent(const std::string& box, int32_t id) {
  Claim([=](const std::string& dir, size_t, const TNotes&) -> std::optional<std::string> {
    const std::optional<TReadPair> read = ReadPair(dir + "/" + box);
    const TReadRecord* record = read ? FirstRecord(*read, id) : nullptr;
    if (record && !record->deleted && record->state == sendstate::kSent) return std::nullopt;
    return box + " " + std::to_string(id) + " lost its sent mark";
  });
}

void TContext::ClaimValue(
    const std::string& what, const TFatePtr& fate,
    std::function<std::optional<std::string>(const std::string&, const TNotes&)> valueOf) {
  const size_t from = fate->events.size() - 1;
  Claim([=](const std::string& dir, size_t moment,
            const TNotes& notes) -> std::optional<std::string> {
    const std::optional<std::string> value = valueOf(dir, notes);
    for (size_t e = from; e < fate->events.size() && fate->events[e].begunAt < moment; ++e)
      if (fate->events[e].value == value) return std::nullopt;
    const std::optional<std::string>& saved = fate->events[from].value;
    return what + " should be " + saved.value_or("(none)") + " but is " + value.value_or("(none)");
  });
}

// --- Workloads ---

struct TPowerWorkload {
  const char* name;
  std::vector<std::string> mailboxes;
  std::vector<std::string> books;
  std::function<void(TContext&)> run;
  // What the program does with the files before it uses them (beyond opening the
  // mailboxes), noting what the claims need to know.
  std::function<void(const std::string& dir, TNotes& notes)> settle = {};
};

int32_t AppendText(TMailBox& box, uint64_t seq, bool durable, uint8_t state = sendstate::kReceived,
                   TAppendFiles* kept = nullptr, const TAppendNotice& notice = {}) {
  TMailHead head;
  head.number = kNoMessage;
  head.state = state;
  head.unread = 1;
  head.address = "stress";
  head.subject = std::to_string(seq);
  TMemoryStream text(TextOf(seq));
  box.AppendMessage(head, text, durable, notice, kept);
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

// The mailbox is made while recording: its first append must survive with it.
void DurableAppends(TContext& c) {
  c.StartRecording();
  TMailBox box(c.Path("in"));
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
      // A message picked twice moves once, so a round takes one or two and the 10 messages last
      // for 5 to 9 rounds.
      if (std::find(ids.begin(), ids.end(), it->first) != ids.end()) continue;
      ids.push_back(it->first);
      seqs.push_back(std::stoull(*it->second->events.front().value));
      c.Begin(std::nullopt, it->second);  // may leave the source from now on
    }
    in.MoveMessages(ids, work);
    // Only the arrival is claimed. The departure is an allowed event from its Begin on but no
    // demand, so a message still in the source as well is no fault.
    for (uint64_t seq : seqs) c.ClaimTextIn("work", seq);
    for (int32_t id : ids) fates.erase(id);
  }
}

void ReplaceAndDelete(TContext& c) {
  TMailBox box(c.Path("in"));
  std::map<int32_t, TFatePtr> fates = Prepare(c, box, "in", 8);
  // Each round deletes one message, so the 8 messages allow 7 rounds at most.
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
    // Picked anew, so it may be the message just replaced; its fate then holds the old text, the
    // new one and the deletion, and only the deletion satisfies the claim below.
    auto deleted = std::next(fates.begin(), static_cast<long>(c.Pick(fates.size())));
    c.Begin(std::nullopt, deleted->second);
    box.DeleteMessage(deleted->first);
    c.ClaimFate("in", deleted->first, deleted->second);
    fates.erase(deleted);
  }
}

void BookEntries(TContext& c, bool compress) {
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
    if (compress) Compress(book, TNullPump::Instance());
  }
}

// --- Workloads that make, rename and remove files ---

// How many records of the pair are marked deleted (what a compress removes).
std::optional<std::string> DeletedRecords(const std::string& dir, const std::string& pair) {
  const std::optional<TReadPair> read = ReadPair(dir + "/" + pair);
  if (!read) return std::nullopt;
  return std::to_string(std::count_if(read->records.begin(), read->records.end(),
                                      [](const TReadRecord& r) { return r.deleted && r.id != 0; }));
}

// Each round deletes a message, appends one and compresses; a returned compress has left
// no deleted record behind.
void Compressing(TContext& c) {
  TMailBox box(c.Path("in"));
  std::map<int32_t, TFatePtr> fates = Prepare(c, box, "in", 8);
  auto deletedRecords = [](const std::string& dir, const TNotes&) {
    return DeletedRecords(dir, "in");
  };
  TFatePtr deletedCount = c.Begin("0");
  for (int round = 0; round < c.Rounds() && fates.size() >= 2; ++round) {
    auto deleted = std::next(fates.begin(), static_cast<long>(c.Pick(fates.size())));
    c.Begin(std::nullopt, deleted->second);
    c.Begin("1", deletedCount);
    box.DeleteMessage(deleted->first);
    c.ClaimFate("in", deleted->first, deleted->second);
    c.ClaimValue("the deleted records of in", deletedCount, deletedRecords);
    fates.erase(deleted);
    const uint64_t seq = c.NextSeq();
    TFatePtr fate = c.Begin(std::to_string(seq));
    const int32_t id = AppendText(box, seq, true);
    c.ClaimFate("in", id, fate);
    fates[id] = fate;
    c.Begin("0", deletedCount);
    Compress(box, TNullPump::Instance());
    c.ClaimValue("the deleted records of in", deletedCount, deletedRecords);
  }
}

constexpr char kEnciphered[] = "enciphered", kPlain[] = "plain";

// Enciphers and deciphers the mailbox, appending between: a returned call has left the
// mailbox in its new form, with every message.
void Ciphering(TContext& c) {
  TMailBox box(c.Path("in"));
  std::map<int32_t, TFatePtr> fates = Prepare(c, box, "in", 6);
  auto form = [](const std::string&, const TNotes& notes) -> std::optional<std::string> {
    return notes.at("in");
  };
  TFatePtr state = c.Begin(kPlain);
  c.ClaimValue("the mailbox", state, form);
  for (int round = 0; round < c.Rounds(); ++round) {
    c.Begin(kEnciphered, state);
    EncryptMailbox(box, kStressPassword, {}, kStressLimits);
    c.ClaimValue("the mailbox", state, form);
    c.Begin(kPlain, state);
    DecryptMailbox(box, kStressPassword);
    c.ClaimValue("the mailbox", state, form);
    const uint64_t seq = c.NextSeq();
    TFatePtr fate = c.Begin(std::to_string(seq));
    c.ClaimFate("in", AppendText(box, seq, true), fate);
  }
}

// As the next start finds the mailbox: recovered, and deciphered when it is enciphered.
void SettleCipher(const std::string& dir, TNotes& notes) {
  TMailBox box(dir + "/in");
  notes["in"] = box.IsEncrypted() ? kEnciphered : kPlain;
  if (box.IsEncrypted()) DecryptMailbox(box, kStressPassword);
}

constexpr char kSettingsFile[] = "kestrel.INI";

std::optional<std::string> StressSetting(const std::string& dir, const TNotes&) {
  const std::string value = TIniFile(dir + "/" + kSettingsFile).ReadString("Stress", "Value", "");
  if (value.empty()) return std::nullopt;
  return value;
}

// Settings written one after another, each replacing the file: a returned write is kept.
void SettingsWrites(TContext& c) {
  c.StartRecording();
  TFatePtr fate = c.Begin(std::nullopt);
  c.ClaimValue("the setting", fate, StressSetting);
  TIniFile ini(c.Path(kSettingsFile));
  for (int i = 0; i < 4 * c.Rounds(); ++i) {
    // Longer than a sector, so that a file torn in its middle would show.
    const std::string value = std::to_string(i) + std::string(700, 'v');
    c.Begin(value, fate);
    ini.WriteString("Stress", "Value", value);
    c.ClaimValue("the setting", fate, StressSetting);
  }
}

// Receive sessions as the receive run makes them: each takes up what the last one's
// pending list holds, files messages unflushed, records their identifiers in batches
// through the pending list, and rewrites the identifier file at its end.
void IdentifierSessions(TContext& c) {
  TSetupManager setup(c.Path(kSettingsFile));
  setup.Write(setting::kMailRoot, c.Directory());
  TMailBox box(c.Path("in"));
  c.StartRecording();
  auto known = [](const std::string& uidl) {
    return [uidl](const std::string&, const TNotes& notes) -> std::optional<std::string> {
      if (notes.count("known " + uidl) == 0) return std::nullopt;
      return "known";
    };
  };
  for (int round = 0; round < c.Rounds(); ++round) {
    TIdentifierList all = TIdentifierLog::Load(setup, kIdentifierFile);
    TIdentifierLog::RecoverPending(setup, kIdentifierFile, all);
    TIdentifierLog log(setup, kIdentifierFile, TIdentifierBatch{3, std::chrono::hours(1)},
                       [&box](bool) { box.Sync(); });
    std::vector<std::tuple<int32_t, TFatePtr, std::string, TFatePtr>> unclaimed;
    auto claim = [&] {
      for (const auto& [id, fate, uidl, recorded] : unclaimed) {
        c.ClaimFate("in", id, fate);
        c.ClaimValue("identifier " + uidl, recorded, known(uidl));
      }
      unclaimed.clear();
    };
    for (int i = 0; i < 5; ++i) {
      const uint64_t seq = c.NextSeq();
      const std::string uidl = std::to_string(seq);
      TFatePtr fate = c.Begin(uidl), recorded = c.Begin("known");
      const int32_t id = AppendText(
          box, seq, false, sendstate::kReceived, nullptr,
          [&](const TIdxRecord& record) { log.NotePending(uidl, box.BasePath(), record); });
      unclaimed.emplace_back(id, fate, uidl, recorded);
      log.Add(uidl);
      all.push_back(uidl);
      if (log.Pending() == 0) claim();
    }
    log.Rewrite(all);
    claim();
  }
}

// As the next receive finds the identifiers: the pending list taken up.
void SettleIdentifiers(const std::string& dir, TNotes& notes) {
  const TSetupManager setup(dir + "/" + kSettingsFile);
  TIdentifierList known = TIdentifierLog::Load(setup, kIdentifierFile);
  TIdentifierLog::RecoverPending(setup, kIdentifierFile, known);
  for (std::string_view uidl : known) notes["known " + std::string(uidl)] = "";
}

std::vector<TPowerWorkload> Workloads() {
  return {
      {"appends, each flushed", {"in"}, {}, DurableAppends},
      {"receive batches and identifiers", {"in"}, {}, ReceiveBatches},
      {"receive batches, files kept open", {"in"}, {}, ReceiveBatchesKeptFiles},
      {"read, label and sent marks", {"out"}, {}, Marks},
      {"moves between mailboxes", {"in", "work"}, {}, Moves},
      {"replacing and deleting", {"in"}, {}, ReplaceAndDelete},
      {"address-book entries", {}, {"address"}, [](TContext& c) { BookEntries(c, false); }},
      {"address-book entries, compressed",
       {},
       {"address"},
       [](TContext& c) { BookEntries(c, true); }},
      {"compressing", {"in"}, {}, Compressing},
      {"enciphering and deciphering", {"in"}, {}, Ciphering, SettleCipher},
      {"settings file", {}, {}, SettingsWrites},
      {"identifier file and pending list", {"in"}, {}, IdentifierSessions, SettleIdentifiers},
  };
}

// --- Rebuilding and checking states ---

// What a file keeps of the writes made since its last flush: none, all, a part (see
// Build), those up to one that is cut short at a sector boundary (a disk writes a
// 512-byte sector whole or not at all), or all with the blocks it grew by reading as zeros
// (the new size reached the disk, the bytes did not).
enum class TMode { kDrop, kKeep, kPart, kTorn, kZeroed };
constexpr TMode kModes[] = {TMode::kDrop, TMode::kKeep, TMode::kPart, TMode::kTorn, TMode::kZeroed};
constexpr size_t kSectorBytes = 512;

// How many bytes of a write that starts at `offset` survive when it is cut at a random
// sector boundary inside it (none when it lies within one sector).
size_t TornLength(int64_t offset, size_t count, std::mt19937_64& random) {
  // For 1200 bytes at offset 500 the sector boundaries inside are 512, 1024 and 1536, so 12, 524
  // or 1036 bytes survive. 100 bytes at offset 600 hold no boundary and survive whole or not at
  // all. A cut of the file's size has no bytes and gives 0, which Apply ignores.
  const size_t start = static_cast<size_t>(offset);
  const size_t first = (start / kSectorBytes + 1) * kSectorBytes;
  if (first >= start + count) return random() % 2 == 0 ? 0 : count;
  const size_t boundaries = (start + count - 1 - first) / kSectorBytes + 1;
  return first + kSectorBytes * (random() % boundaries) - start;
}

// One state a power loss may leave: how many of the changes to the directory since its
// last flush reached the disk (in order, as a journal keeps them), and what each file kept.
struct TLoss {
  size_t namesKept = 0;
  std::function<TMode(int file)> modeOf;
};

class TStateBuilder {
 public:
  TStateBuilder(const std::vector<TStep>& steps, const std::map<std::string, std::string>& snapshot)
      : steps_(steps), snapshot_(snapshot) {}

  // How many changes to the directory since its last flush are unflushed before `moment`.
  size_t UnflushedNames(size_t moment) const {
    size_t count = 0;
    for (size_t i = 0; i < moment; ++i) {
      if (steps_[i].kind == TStep::TKind::kDirSync) count = 0;
      if (steps_[i].ChangesNames()) ++count;
    }
    return count;
  }

  // The files after a power loss before step `moment`.
  std::map<std::string, std::string> Build(size_t moment, const TLoss& loss,
                                           std::mt19937_64& random) const {
    std::map<int, std::string> contents = Contents(moment, loss, random);
    std::map<std::string, int> names;
    for (const auto& entry : snapshot_) names.emplace(entry.first, static_cast<int>(names.size()));
    size_t lastDirSync = 0;
    for (size_t i = 0; i < moment; ++i)
      if (steps_[i].kind == TStep::TKind::kDirSync) lastDirSync = i;
    size_t unflushedKept = 0;
    for (size_t i = 0; i < moment; ++i) {
      const TStep& step = steps_[i];
      if (!step.ChangesNames()) continue;
      if (i > lastDirSync && unflushedKept++ >= loss.namesKept) break;
      if (step.kind == TStep::TKind::kCreate) names[step.name] = step.file;
      if (step.kind == TStep::TKind::kRemove) names.erase(step.name);
      if (step.kind == TStep::TKind::kRename) {
        names.erase(step.name);
        names[step.to] = step.file;
      }
    }
    std::map<std::string, std::string> files;
    for (const auto& [name, file] : names) files[name] = contents[file];
    return files;
  }

 private:
  // What each file holds, whatever names it.
  std::map<int, std::string> Contents(size_t moment, const TLoss& loss,
                                      std::mt19937_64& random) const {
    std::map<int, size_t> lastSync;
    for (size_t i = 0; i < moment; ++i)
      if (steps_[i].kind == TStep::TKind::kSync) lastSync[steps_[i].file] = i;
    std::map<int, std::string> files;
    for (const auto& entry : snapshot_) files.emplace(static_cast<int>(files.size()), entry.second);
    std::map<int, std::vector<size_t>> unflushed;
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
      const TMode mode = loss.modeOf(file);
      std::string& bytes = files[file];
      const size_t flushedSize = bytes.size();
      if (mode == TMode::kKeep || mode == TMode::kZeroed) {
        for (size_t i : indexes) Apply(bytes, steps_[i], steps_[i].bytes.size());
        if (mode == TMode::kZeroed && bytes.size() > flushedSize)
          std::fill(bytes.begin() + static_cast<long>(flushedSize), bytes.end(), '\0');
      } else if (mode == TMode::kPart) {
        // Overwrites land in any order; a file grows in order, so the writes that extend
        // it are kept up to the first one lost.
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
  // The text must be present but is not compared, for the notes of BookEntries carry none that
  // could be rebuilt from a number.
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
    // Only printable characters make an identifier a server can send (RFC 1939): the
    // zeros of a file a power loss left grown never name a message.
    if (line.empty() ||
        !std::all_of(line.begin(), line.end(), [](char ch) { return ch > 0x20 && ch < 0x7F; }))
      continue;
    bool found = false;
    for (const TReadRecord& record : inbox ? inbox->records : std::vector<TReadRecord>{})
      found = found || (!record.deleted && record.text &&
                        line.find_first_not_of("0123456789") == std::string::npos &&
                        *record.text == TextOf(std::stoull(line)));
    if (!found)
      faults.push_back("identifier " + line + " names a message that is not in the inbox");
  }
}

// Checks one rebuilt state, as the next start of the program would find it.
void CheckState(const TPowerWorkload& workload, const std::vector<TStep>& steps, size_t moment,
                const std::string& state, std::vector<std::string>& faults) {
  TNotes notes;
  try {
    if (workload.settle) workload.settle(state, notes);
  } catch (const std::exception& e) {
    return faults.push_back(std::string("the state cannot be opened: ") + e.what());
  }
  for (const std::string& box : workload.mailboxes) CheckMailbox(state, box, faults);
  for (const std::string& book : workload.books) CheckBook(state, book, faults);
  CheckIdentifiers(state, faults);
  for (size_t i = 0; i < moment; ++i)
    if (steps[i].kind == TStep::TKind::kClaim)
      if (std::optional<std::string> fault = steps[i].claim(state, moment, notes))
        faults.push_back(*fault);
}

TPowerResult Run(const TPowerWorkload& workload, const TPowerOptions& options, uint64_t seed) {
  TPowerResult result;
  result.workload = workload.name;
  // The states are rebuilt where the workload ran: files name each other by full path.
  const std::string work = options.directory + "/work";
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
  for (size_t moment = 0; moment <= steps.size(); ++moment) {
    if (moment > 0 && steps[moment - 1].kind == TStep::TKind::kClaim) continue;  // the same files
    // Every prefix of the unflushed directory changes with every file's writes dropped
    // and kept, then random mixtures.
    const size_t names = builder.UnflushedNames(moment);
    const size_t fixed = 2 * (names + 1);
    for (size_t variant = 0; variant < fixed + static_cast<size_t>(options.randomStates);
         ++variant) {
      TLoss loss;
      if (variant < fixed) {
        loss.namesKept = variant / 2;
        const TMode mode = variant % 2 == 0 ? TMode::kDrop : TMode::kKeep;
        loss.modeOf = [mode](int) { return mode; };
      } else {
        loss.namesKept = random() % (names + 1);
        loss.modeOf = [&random](int) { return kModes[random() % std::size(kModes)]; };
      }
      WriteDirectory(work, builder.Build(moment, loss, random));
      ++result.states;
      std::vector<std::string> faults;
      CheckState(workload, steps, moment, work, faults);
      for (const std::string& fault : faults)
        if (result.faults.size() < 20)
          result.faults.push_back("power lost before step " + std::to_string(moment) + " (state " +
                                  std::to_string(variant) + "): " + fault);
    }
  }
  result.steps = static_cast<int64_t>(std::count_if(
      steps.begin(), steps.end(), [](const TStep& s) { return s.kind != TStep::TKind::kClaim; }));
  fs::remove_all(work);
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
