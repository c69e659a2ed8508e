#include "transfer/identifier_log.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "settings/file_io.h"
#include "settings/root_files.h"
#include "store/file_handle.h"
#include "store/idx_file.h"

namespace kestrel {

namespace {

std::string PendingListName(const std::string& fileName) { return fileName + ".pending"; }

// One entry of the pending list: "<identity> <offset> <length> <identifier>\t<base path>".
// Identifiers hold no blanks (RFC 1939), so the identifier ends at the tab.
struct TPendingEntry {
  int32_t identity = 0;
  int32_t offset = 0;
  int32_t length = 0;
  std::string uidl;
  std::string basePath;
};

std::string FormatEntry(const TPendingEntry& entry) {
  return std::to_string(entry.identity) + ' ' + std::to_string(entry.offset) + ' ' +
         std::to_string(entry.length) + ' ' + entry.uidl + '\t' + entry.basePath + "\r\n";
}

bool TakeNumber(std::string_view& text, int32_t& value) {
  size_t blank = text.find(' ');
  if (blank == std::string_view::npos) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + blank, value);
  if (error != std::errc{} || end != text.data() + blank) return false;
  text.remove_prefix(blank + 1);
  return true;
}

std::optional<TPendingEntry> ParseEntry(std::string_view line) {
  TPendingEntry entry;
  if (!TakeNumber(line, entry.identity) || !TakeNumber(line, entry.offset) ||
      !TakeNumber(line, entry.length)) {
    return std::nullopt;
  }
  size_t tab = line.find('\t');
  if (tab == 0 || tab == std::string_view::npos || tab + 1 == line.size()) return std::nullopt;
  entry.uidl = line.substr(0, tab);
  entry.basePath = line.substr(tab + 1);
  return entry;
}

// The whole lines of the list; a line cut short by a crash has no line end and is left out.
std::vector<TPendingEntry> ReadEntries(const std::string& path) {
  std::vector<TPendingEntry> entries;
  std::optional<std::string> bytes = ReadFileBytes(path, kMaxRootFileBytes);
  if (!bytes) return entries;
  size_t start = 0;
  for (size_t end; (end = bytes->find("\r\n", start)) != std::string::npos; start = end + 2) {
    if (auto entry = ParseEntry(std::string_view(*bytes).substr(start, end - start))) {
      entries.push_back(std::move(*entry));
    }
  }
  return entries;
}

// The entry's message is in its mailbox: a present record with its identity, offset and
// length. A mailbox that is gone is not made again by looking.
bool Confirmed(const TPendingEntry& entry) {
  if (!FileExists(entry.basePath + kIndexExtension)) return false;
  std::optional<TIdxRecord> record = TIdxFile(entry.basePath).GetRecord(entry.identity);
  return record && record->Offset() == entry.offset && record->Length() == entry.length;
}

}  // namespace

TIdentifierLog::TIdentifierLog(const TSetupManager& setup, std::string fileName,
                               TIdentifierBatch batch, std::function<void(bool)> beforeWrite)
    : setup_(setup),
      fileName_(std::move(fileName)),
      batch_(batch),
      beforeWrite_(std::move(beforeWrite)) {
  if (batch_.messages == 0) batch_.messages = 1;
}

TIdentifierLog::~TIdentifierLog() = default;

size_t TIdentifierLog::RecoverPending(const TSetupManager& setup, const std::string& fileName,
                                      TIdentifierList& known) {
  const std::string path = RootFilePath(setup, PendingListName(fileName));
  if (!FileExists(path)) return 0;
  TIdentifierIndex seen = TIdentifierIndex::OfList(known);
  std::vector<std::string> confirmed;
  for (const TPendingEntry& entry : ReadEntries(path)) {
    if (seen.Contains(entry.uidl) || !Confirmed(entry)) continue;
    const TIdentifierList::TRef ref = known.Store(entry.uidl);
    seen.Insert(ref);
    known.Add(ref);
    confirmed.push_back(entry.uidl);
  }
  // Recorded before the list goes: a crash in between only confirms them once more.
  AppendRootList(setup, confirmed, fileName);
  DeleteFileIfPresent(path);
  return confirmed.size();
}

TIdentifierList TIdentifierLog::Load(const TSetupManager& setup, const std::string& fileName) {
  TIdentifierList identifiers;
  ForEachRootLine(setup, fileName, [&](std::string_view line) { identifiers.push_back(line); });
  return identifiers;
}

void TIdentifierLog::NotePending(const std::string& uidl, const std::string& basePath,
                                 const TIdxRecord& record) {
  if (!pendingList_) {
    const std::string path = RootFilePath(setup_, PendingListName(fileName_));
    TFileHandle::CreateIfMissing(path);
    pendingList_ = std::make_unique<TFileHandle>(path, TFileHandle::TAccess::kReadWrite);
    pendingListSize_ = pendingList_->Size();
  }
  const std::string line =
      FormatEntry({record.Identity(), record.Offset(), record.Length(), uidl, basePath});
  pendingList_->WriteAt(pendingListSize_, line);
  pendingListSize_ += static_cast<int64_t>(line.size());
}

void TIdentifierLog::Add(std::string uidl) {
  if (uidl.empty()) return;
  const auto now = std::chrono::steady_clock::now();
  if (pending_.empty()) firstPendingAt_ = now;
  pending_.push_back(std::move(uidl));
  if (pending_.size() >= batch_.messages || now - firstPendingAt_ >= batch_.interval) Flush();
}

// Also with no identifier waiting, an entry left by an append that failed goes: its
// identity and place may be given to another message later.
void TIdentifierLog::Flush() {
  if (pending_.empty() && pendingListSize_ == 0) return;
  if (pendingList_) pendingList_->Sync();
  if (beforeWrite_) beforeWrite_(false);
  AppendRootList(setup_, pending_, fileName_);
  pending_.clear();
  ClearPendingList();
}

void TIdentifierLog::Rewrite(const TIdentifierList& all) {
  pending_.clear();
  if (pendingList_) pendingList_->Sync();
  if (beforeWrite_) beforeWrite_(true);
  SaveRootLines(setup_, all.size(), [&](size_t index) { return all[index]; }, fileName_);
  pendingList_.reset();
  pendingListSize_ = 0;
  DeleteFileIfPresent(RootFilePath(setup_, PendingListName(fileName_)));
}

void TIdentifierLog::ClearPendingList() {
  if (!pendingList_) return;
  pendingList_->Truncate(0);
  pendingListSize_ = 0;
}

}  // namespace kestrel
