#include "store/idx_file.h"

#include <algorithm>
#include <cstring>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/exception.h"
#include "settings/file_io.h"
#include "store/day_count.h"
#include "store/file_handle.h"
#include "store/large_pages.h"
#include "store/mailbox_recovery.h"
#include "store/maintenance_write_behind.h"
#include "store/pair_lock.h"

namespace kestrel {

namespace {

using TAccess = TFileHandle::TAccess;
using TUse = TPairLock::TUse;

static_assert(sizeof(TIdxRecord) == kIdxRecordSize, "records are read and written as arrays");

// Records read per block while scanning (about 88 KB).
constexpr int64_t kScanBlockRecords = 512;
constexpr size_t kCopyBufferBytes = 64 * 1024;
constexpr size_t kWriteBehindBytes = 1024 * 1024;

// Undo steps run after a failure: their own failures must not hide the first one.
template <typename Step>
void Quietly(Step step) {
  try {
    step();
  } catch (const Exception&) {
  }
}

// Writes a record over slot `slot`; when the write fails, the old bytes are put back as
// far as the system lets them, so that a half-written record does not stay behind.
void OverwriteRecord(TFileHandle& index, int64_t slot, const TIdxRecord& record,
                     const TIdxRecord& old) {
  try {
    index.WriteAt(RecordPosition(slot), record.bytes.data(), kIdxRecordSize);
  } catch (const Exception&) {
    Quietly([&] { index.WriteAt(RecordPosition(slot), old.bytes.data(), kIdxRecordSize); });
    throw;
  }
}

// Batch operations hold the whole index in memory; an index beyond this (some six million
// messages, more than a box file can address at any plausible size) is damage, not mail.
constexpr int64_t kMaxIndexBytes = int64_t{1} << 30;

std::vector<TIdxRecord> ReadIndexFrom(const TFileHandle& index) {
  if (index.Size() > kMaxIndexBytes) RaiseFileError(EFileException::kRead, index.FileName());
  std::vector<TIdxRecord> records(static_cast<size_t>(WholeRecords(index.Size())));
  size_t got = index.ReadAt(RecordPosition(0), records.data(), records.size() * kIdxRecordSize);
  records.resize(got / kIdxRecordSize);
  return records;
}

// Calls `visit` for every whole record in file order, reading in blocks; it returns false
// to stop. (A template, so that the loops that read every record inline their step.)
template <typename Visit>
void ForEachRecord(const TFileHandle& index, Visit&& visit) {
  std::vector<TIdxRecord> block(kScanBlockRecords);
  for (int64_t slot = 0;;) {
    size_t got = index.ReadAt(RecordPosition(slot), block.data(), block.size() * kIdxRecordSize);
    size_t whole = got / kIdxRecordSize;
    for (size_t i = 0; i < whole; ++i, ++slot) {
      if (!visit(block[i], slot)) return;
    }
    if (whole < block.size()) return;
  }
}

void ScanIndex(const TFileHandle& index,
               const std::function<bool(const TIdxRecord&, int64_t slot)>& visit) {
  ForEachRecord(index, visit);
}

// The first record of each identity of a list, found in one pass over the index that
// stops once all are found. Memory grows with the list, not with the mailbox.
class TWantedRecords {
 public:
  struct TFound {
    int64_t slot;
    TIdxRecord record;
  };

  TWantedRecords(const TFileHandle& index, const std::vector<int32_t>& ids) : ids_(ids) {
    std::sort(ids_.begin(), ids_.end());
    ids_.erase(std::unique(ids_.begin(), ids_.end()), ids_.end());
    found_.resize(ids_.size());
    size_t missing = ids_.size();
    ScanIndex(index, [&](const TIdxRecord& r, int64_t slot) {
      auto it = std::lower_bound(ids_.begin(), ids_.end(), r.Identity());
      if (it == ids_.end() || *it != r.Identity()) return true;
      std::optional<TFound>& entry = found_[static_cast<size_t>(it - ids_.begin())];
      if (entry) return true;  // only the first record of an identity counts
      entry = TFound{slot, r};
      return --missing > 0;
    });
  }

  // The identity's first record, or nullptr when it has none.
  TFound* Find(int32_t id) {
    auto it = std::lower_bound(ids_.begin(), ids_.end(), id);
    if (it == ids_.end() || *it != id) return nullptr;
    std::optional<TFound>& entry = found_[static_cast<size_t>(it - ids_.begin())];
    return entry ? &*entry : nullptr;
  }

 private:
  std::vector<int32_t> ids_;  // sorted, each once
  std::vector<std::optional<TFound>> found_;
};

// Copies up to `count` bytes of the stream from its position into the file at `at`;
// returns how many the stream gave.
int64_t CopyStreamToFile(TStream& source, TFileHandle& target, int64_t at, int64_t count) {
  std::string buffer(static_cast<size_t>(std::clamp<int64_t>(count, 1, kCopyBufferBytes)), '\0');
  int64_t copied = 0;
  while (copied < count) {
    size_t want =
        static_cast<size_t>(std::min<int64_t>(count - copied, static_cast<int64_t>(buffer.size())));
    size_t got = source.Read(buffer.data(), want);
    if (got == 0) break;
    target.WriteAt(at + copied, buffer.data(), got);
    copied += static_cast<int64_t>(got);
  }
  return copied;
}

}  // namespace

// --- Appending ---

TAppendFiles::TAppendFiles(const TIdxFile& file)
    : boxFileName_(file.BoxFileName()), lock_(std::make_unique<TPairLock>(file.IndexFileName())) {}

TAppendFiles::~TAppendFiles() = default;

void TAppendFiles::Hold() {
  if (holding_) return;
  Lock();
  holding_ = true;
}

void TAppendFiles::Release() {
  if (!holding_) return;
  holding_ = false;
  Unlock();
}

void TAppendFiles::Lock() {
  // Under a hold nothing can have replaced the files since the last append.
  if (holding_) return;
  lock_->Acquire(TUse::kAppend);
  // The lock is on the file the index name shows; files kept from an earlier append may
  // since have been replaced (a compress renames a new pair over the names, deciphering
  // writes a new box file).
  if (index_ && (index_->Device() != lock_->Device() || index_->Inode() != lock_->Inode()))
    index_.reset();
  if (box_ && !box_->NameShowsIt()) {
    box_.reset();
    writeBehind_.reset();
  }
  if (!index_ || !box_) ends_.reset();
  if (index_) return;
  try {
    index_ = std::make_unique<TFileHandle>(lock_->IndexFileName(), TAccess::kReadWrite);
  } catch (const Exception&) {
    lock_->Unlock();
    throw;
  }
}

void TAppendFiles::Unlock() {
  ends_.reset();
  lock_->Unlock();
}

const TAppendFiles::TEnds* TAppendFiles::Unchanged() const {
  return ends_ && ends_->writesAfter == StoreWritesSoFar() ? &*ends_ : nullptr;
}

bool TAppendFiles::Held() const { return lock_->Held(); }

void TAppendFiles::CheckAppendAllowed() const { lock_->CheckAppendAllowed(); }

// Opened only once the index's header has been read: an enciphered mailbox has no box file.
TFileHandle& TAppendFiles::Box() {
  if (!box_) {
    box_ = std::make_unique<TFileHandle>(boxFileName_, TAccess::kReadWrite);
    writeBehind_ =
        std::make_unique<TWriteBehind>(box_->Descriptor(), box_->Size(), kWriteBehindBytes);
  }
  return *box_;
}

void TAppendFiles::TextsWritten(int64_t end) {
  if (writeBehind_) writeBehind_->Written(end);
}

TIdxFile::TAppendBatch::TAppendBatch(TIdxFile& file) : file_(file) { ++file_.appendBatches_; }

TIdxFile::TAppendBatch::~TAppendBatch() {
  if (--file_.appendBatches_ == 0) file_.batchPair_.reset();
}

// One or more new messages at the end of a mailbox: the box bytes are written as they
// come; Commit flushes them, then writes the header and all new records and flushes the
// index. Until Commit succeeds the files are cut back to what they were. Within a batch
// the pair that the batch keeps is used, and the first append of the batch keeps its own.
struct TIdxFile::TAppendTarget {
  explicit TAppendTarget(TIdxFile& file, TAppendFiles* kept = nullptr)
      : owner(file),
        own(kept || file.batchPair_ ? nullptr : std::make_unique<TAppendFiles>(file)),
        files(kept  ? *kept
              : own ? *own
                    : *file.batchPair_),
        lock(files),
        index(files.Index()),
        known(files.Unchanged()),
        oldHeader(known ? known->header : file.ReadPlainHeader(index)),
        header(oldHeader),
        box(files.Box()),
        boxStart(known ? known->boxSize : box.Size()),
        boxEnd(boxStart),
        records(WholeRecords(known ? known->indexSize : index.Size())),
        recordsAt(RecordPosition(records)),
        last(known ? std::nullopt : LastRecord(index, records)),
        lastId(known ? known->lastId : LastIdentity(header, last)) {
    if (!known) file.CheckTail(last, boxStart);
    if (lock.heldBefore) files.CheckAppendAllowed();  // a two-step append may be under way
    if (own && file.appendBatches_ > 0) {
      file.batchPair_ = std::move(own);
      lock.keep = true;
    }
  }

  ~TAppendTarget() {
    if (!committed) Quietly([&] { box.Truncate(boxStart); });
  }

  // Queues a separator and up to `count` bytes of the stream from its position.
  int32_t AddFromStream(const TIdxRecord& record, TStream& stream, int64_t count) {
    return Add(record, count, [&] {
      int64_t copied = 0;
      while (copied < count) {
        size_t want = static_cast<size_t>(std::min<int64_t>(count - copied, kCopyBufferBytes));
        size_t old = out.size();
        out.resize(old + want);
        size_t got = stream.Read(out.data() + old, want);
        out.resize(old + got);
        copied += static_cast<int64_t>(got);
        if (got == 0) break;
        if (out.size() >= kWriteBehindBytes) Flush();
      }
      return copied;
    });
  }

  // Queues a separator and exactly `length` bytes of `source` from `offset`.
  int32_t AddFromFile(const TIdxRecord& record, const TFileHandle& source, int64_t offset,
                      int64_t length) {
    return Add(record, length, [&] {
      if (length >= static_cast<int64_t>(kWriteBehindBytes)) {
        Flush();
        box.CopyFrom(source, offset, outAt, length);
        outAt += length;
        return length;
      }
      size_t old = out.size();
      out.resize(old + static_cast<size_t>(length));
      if (source.ReadAt(offset, out.data() + old, static_cast<size_t>(length)) <
          static_cast<size_t>(length)) {
        RaiseFileError(EFileException::kRead, source.FileName());
      }
      if (out.size() >= kWriteBehindBytes) Flush();
      return length;
    });
  }

  // With `durable` false the flushes are left to the caller's Sync(); the marker of
  // unflushed appends is made first (mailbox_recovery.h), since the system may write the
  // records out before their texts.
  void Commit(bool durable = true) {
    committed = true;
    if (pending.empty()) return;
    try {
      Flush();
      if (durable) {
        box.Sync();
      } else {
        files.TextsWritten(boxEnd);
        MarkUnflushed(owner.BasePath(), recordsAt);
      }
      if (notice) {
        for (const TIdxRecord& record : pending) notice(record);
      }
      header.SetCounter(lastId);
      owner.WriteHeaderTo(index, header);
      const int64_t indexEnd = recordsAt + static_cast<int64_t>(pending.size() * kIdxRecordSize);
      index.WriteAt(recordsAt, pending.data(), pending.size() * kIdxRecordSize);
      if (durable) index.Sync();
      files.ends_ = TAppendFiles::TEnds{StoreWritesSoFar(), header, boxEnd, indexEnd, lastId};
    } catch (const Exception&) {
      Quietly([&] { index.Truncate(recordsAt); });
      Quietly([&] { owner.WriteHeaderTo(index, oldHeader); });
      Quietly([&] { box.Truncate(boxStart); });
      throw;
    }
  }

 private:
  // Queues the separator and the text that `fill` adds (it returns the text's length), and
  // the record; returns the new identity. A failure drops this message's bytes only.
  template <typename Fill>
  int32_t Add(TIdxRecord record, int64_t length, Fill fill) {
    if (boxEnd + static_cast<int64_t>(kSeparatorSize) + length > kMaxBoxFileBytes ||
        lastId == INT32_MAX) {
      throw Exception(std::string(LoadText(text::kErrorMailboxFileFull)));
    }
    try {
      out.append(kBoxSeparator);
      length = fill();
    } catch (const Exception&) {
      DiscardFrom(boxEnd);
      throw;
    }
    record.SetIdentity(++lastId);
    record.SetDeleted(false);
    record.SetOffset(static_cast<int32_t>(boxEnd + static_cast<int64_t>(kSeparatorSize)));
    record.SetLength(static_cast<int32_t>(length));
    pending.push_back(record);
    boxEnd += static_cast<int64_t>(kSeparatorSize) + length;
    return lastId;
  }

  void Flush() {
    if (out.empty()) return;
    box.WriteAt(outAt, out);
    outAt += static_cast<int64_t>(out.size());
    out.clear();
  }

  // Forgets every byte from box position `from` on, written or still queued.
  void DiscardFrom(int64_t from) {
    if (from >= outAt) {
      out.resize(static_cast<size_t>(from - outAt));
      return;
    }
    Quietly([&] { box.Truncate(from); });
    out.clear();
    outAt = from;
  }

 public:
  // The pair's lock, held from reading where the files end to the last record written,
  // and longer when a batch holds it.
  struct THeldLock {
    explicit THeldLock(TAppendFiles& f) : files(f), heldBefore(f.Held()) { files.Lock(); }
    ~THeldLock() {
      if (!heldBefore && !keep) files.Unlock();
    }
    TAppendFiles& files;
    bool heldBefore;    // by the batch this append belongs to
    bool keep = false;  // the batch this append begins keeps it
  };

  TIdxFile& owner;
  // The files of this append alone, unless kept by the writer or by a batch.
  std::unique_ptr<TAppendFiles> own;
  TAppendFiles& files;
  THeldLock lock;
  TFileHandle& index;
  const TAppendFiles::TEnds* known;  // the files as the last append left them, when unchanged
  TIdxHeader oldHeader;
  TIdxHeader header;
  TFileHandle& box;
  int64_t boxStart;
  int64_t boxEnd;
  int64_t records;  // whole ones in the index
  int64_t recordsAt;
  std::optional<TIdxRecord> last;  // the index's last record, unless `known`
  int32_t lastId;
  std::vector<TIdxRecord> pending;
  TAppendNotice notice;
  bool committed = false;
  // Box bytes not yet written, which belong at outAt: many small messages go down in a few
  // large writes.
  std::string out;
  int64_t outAt = boxStart;
};

// --- Construction and header ---

TIdxFile::TIdxFile(const std::string& basePath)
    : indexFileName_(basePath + kIndexExtension), boxFileName_(basePath + kBoxExtension) {
  // A compress, encipher or decipher that died half way is finished or undone first, so
  // that every open sees one complete pair.
  RecoverMailboxFiles(basePath);
  if (FileExists(indexFileName_)) {
    ReadHeader();
    return;
  }
  // The box file first: an index file is only ever seen complete and beside its box file.
  TFileHandle::CreateIfMissing(boxFileName_);
  TIdxHeader fresh = TIdxHeader::Fresh(DayCountNow());
  try {
    // Another program may be making the same mailbox: whichever index lands first is the
    // mailbox's, and it is never replaced, since it may already hold records.
    CreateFileAtomically(
        indexFileName_,
        std::string_view(reinterpret_cast<const char*>(fresh.bytes.data()), kIdxHeaderSize));
  } catch (const EFileException& failure) {
    RaiseFileError(EFileException::kCreate, indexFileName_, failure.SystemError());
  }
  ReadHeader();
}

TIdxFile::~TIdxFile() = default;

std::string TIdxFile::BasePath() const {
  return indexFileName_.substr(0, indexFileName_.size() - std::strlen(kIndexExtension));
}

TIdxHeader TIdxFile::ReadHeaderFrom(const TFileHandle& index) {
  TIdxHeader header;
  if (index.ReadAt(0, header.bytes.data(), kIdxHeaderSize) < kIdxHeaderSize) {
    RaiseFileError(EFileException::kRead, indexFileName_);
  }
  header_ = header;
  return header;
}

TIdxHeader TIdxFile::ReadPlainHeader(const TFileHandle& index) {
  TIdxHeader header = ReadHeaderFrom(index);
  if (header.Encrypted()) throw EOperateOnEncrypted();
  return header;
}

void TIdxFile::WriteHeaderTo(TFileHandle& index, const TIdxHeader& header) {
  index.WriteAt(0, header.bytes.data(), kIdxHeaderSize);
  header_ = header;
}

std::optional<TIdxRecord> TIdxFile::LastRecord(const TFileHandle& index, int64_t records) {
  TIdxRecord record;
  if (records > 0 && index.ReadAt(RecordPosition(records - 1), record.bytes.data(),
                                  kIdxRecordSize) == kIdxRecordSize) {
    return record;
  }
  return std::nullopt;
}

int32_t TIdxFile::LastIdentity(const TIdxHeader& header, const std::optional<TIdxRecord>& last) {
  return last ? std::max(header.Counter(), last->Identity()) : header.Counter();
}

void TIdxFile::CheckTail(const std::optional<TIdxRecord>& last, int64_t boxSize) const {
  if (last && !last->Deleted() && static_cast<int64_t>(last->Offset()) + last->Length() > boxSize)
    throw Exception(std::string(LoadText(text::kBoxTailCut)));
}

TIdxHeader TIdxFile::ReadHeader() {
  TFileHandle index(indexFileName_, TAccess::kRead);
  return ReadHeaderFrom(index);
}

void TIdxFile::WriteHeader(const TIdxHeader& header) {
  TPairLock lock(indexFileName_, TUse::kEdit);
  TFileHandle index(indexFileName_, TAccess::kReadWrite);
  WriteHeaderTo(index, header);
  index.Sync();
}

bool TIdxFile::IsEncrypted() { return ReadHeader().Encrypted(); }

void TIdxFile::EditHeader(const std::function<void(TIdxHeader&)>& change) {
  TPairLock lock(indexFileName_, TUse::kEdit);
  TFileHandle index(indexFileName_, TAccess::kReadWrite);
  const TIdxHeader old = ReadHeaderFrom(index);
  TIdxHeader header = old;
  change(header);
  try {
    WriteHeaderTo(index, header);
  } catch (const Exception&) {
    Quietly([&] { WriteHeaderTo(index, old); });
    throw;
  }
  index.Sync();
}

void TIdxFile::SetEncrypted(bool flag) {
  EditHeader([&](TIdxHeader& header) { header.SetEncrypted(flag); });
}

void TIdxFile::WriteTitle(std::string_view text) {
  if (text.empty()) return;
  EditHeader([&](TIdxHeader& header) { header.SetTitle(text); });
}

std::string TIdxFile::ReadTitle() { return ReadHeader().Title(); }

// --- Lookup ---

std::optional<int64_t> TIdxFile::FindSlot(const TFileHandle& index, int32_t id,
                                          TIdxRecord& record) {
  std::optional<int64_t> found;
  ScanIndex(index, [&](const TIdxRecord& r, int64_t slot) {
    if (r.Identity() != id) return true;
    record = r;
    found = slot;
    return false;
  });
  return found;
}

void TIdxFile::CheckInsideBox(int64_t boxSize, const TIdxRecord& record) const {
  if (record.Offset() < 0 || record.Length() < 0 ||
      static_cast<int64_t>(record.Offset()) + record.Length() > boxSize) {
    RaiseFileError(EFileException::kRead, boxFileName_);
  }
}

std::optional<TIdxRecord> TIdxFile::GetRecord(int32_t id) {
  TFileHandle index(indexFileName_, TAccess::kRead);
  TIdxRecord record;
  if (!FindSlot(index, id, record) || record.Deleted()) return std::nullopt;
  return record;
}

std::optional<TMsgLocation> TIdxFile::GetLocation(int32_t id) {
  TFileHandle index(indexFileName_, TAccess::kRead);
  TIdxRecord record;
  if (!FindSlot(index, id, record)) return std::nullopt;
  if (record.Deleted()) throw Exception(std::string(LoadText(text::kErrorMessageDeleted)));
  return TMsgLocation{record.Offset(), record.Length()};
}

bool TIdxFile::ReadMessage(int32_t id, TStream& stream) {
  std::optional<TIdxRecord> record = GetRecord(id);
  if (!record) return false;
  TFileHandle box(boxFileName_, TAccess::kRead);
  CheckInsideBox(box.Size(), *record);
  std::string buffer(static_cast<size_t>(std::min<int64_t>(record->Length(), kCopyBufferBytes)),
                     '\0');
  for (int64_t done = 0; done < record->Length();) {
    size_t want = static_cast<size_t>(std::min<int64_t>(record->Length() - done, kCopyBufferBytes));
    size_t got = box.ReadAt(record->Offset() + done, buffer.data(), want);
    if (got < want) RaiseFileError(EFileException::kRead, boxFileName_);
    stream.Write(buffer.data(), got);
    done += static_cast<int64_t>(got);
  }
  stream.SetPosition(0);
  return true;
}

std::unique_ptr<TWindowStream> TIdxFile::OpenMessage(int32_t id) {
  std::optional<TMsgLocation> location = GetLocation(id);
  if (!location) return nullptr;
  auto box = std::make_unique<TFileStream>(boxFileName_, TFileStream::TMode::kRead);
  TIdxRecord bounds;
  bounds.SetOffset(location->offset);
  bounds.SetLength(location->length);
  CheckInsideBox(box->Size(), bounds);
  return std::make_unique<TWindowStream>(std::move(box), location->offset, location->length);
}

void TIdxFile::ScanRecords(const std::function<bool(const TIdxRecord&, int64_t slot)>& visit) {
  TFileHandle index(indexFileName_, TAccess::kRead);
  ScanIndex(index, visit);
}

void TIdxFile::ForEachMessage(
    const std::function<void(const TIdxRecord&, const TFileHandle& box)>& visit) {
  const TFileHandle index(indexFileName_, TAccess::kRead);
  const TFileHandle box(boxFileName_, TAccess::kRead);
  const int64_t boxSize = box.Size();
  ForEachRecord(index, [&](const TIdxRecord& r, int64_t) {
    if (r.Deleted()) return true;
    CheckInsideBox(boxSize, r);
    visit(r, box);
    return true;
  });
}

int64_t TIdxFile::RecordCount() {
  TFileHandle index(indexFileName_, TAccess::kRead);
  return WholeRecords(index.Size());
}

std::vector<TIdxRecord> TIdxFile::ReadIndex() {
  TFileHandle index(indexFileName_, TAccess::kRead);
  return ReadIndexFrom(index);
}

void TIdxFile::ReadAllRecords(std::vector<TIdxRecord>& list) {
  ScanRecords([&](const TIdxRecord& r, int64_t) {
    if (!r.Deleted()) list.push_back(r);
    return true;
  });
}

int32_t TIdxFile::Neighbour(int32_t id, bool forward) {
  int32_t lastPresent = kNoMessage;
  int32_t answer = kNoMessage;
  bool seen = false;
  ScanRecords([&](const TIdxRecord& r, int64_t) {
    if (!seen && r.Identity() == id) {
      seen = true;
      if (!forward) answer = lastPresent;
      return forward;
    }
    if (r.Deleted()) return true;
    if (seen) {
      answer = r.Identity();
      return false;
    }
    lastPresent = r.Identity();
    return true;
  });
  return seen ? answer : (forward ? kNoMessage : lastPresent);
}

// --- Changing records ---

void TIdxFile::Append(TIdxRecord& record, TStream& stream, int64_t from, int64_t count,
                      bool durable, const TAppendNotice& notice, TAppendFiles* kept) {
  TAppendTarget target(*this, kept);
  target.notice = notice;
  // A text in a file of its own (a large received message) is copied inside the kernel.
  auto* file = dynamic_cast<TFileStream*>(&stream);
  if (file != nullptr && count > 0 && from >= 0 && from + count <= file->Size()) {
    target.AddFromFile(record, file->FlushedHandle(), from, count);
    file->SetPosition(from + count);
  } else {
    stream.SetPosition(from);
    target.AddFromStream(record, stream, std::max<int64_t>(count, 0));
  }
  target.Commit(durable);
  record = target.pending.back();
}

void TIdxFile::Sync(bool keepMarker) {
  TPairLock lock(indexFileName_, TUse::kEdit);
  // The texts before the records that point at them.
  TFileHandle(boxFileName_, TAccess::kRead).Sync();
  TFileHandle(indexFileName_, TAccess::kRead).Sync();
  if (!keepMarker) ClearUnflushed(BasePath());
}

std::string TIdxFile::BeginAppend() {
  appendLock_.reset();  // an append begun before and never ended is given up
  auto lock = std::make_unique<TPairLock>(indexFileName_, TUse::kAppend);
  TFileHandle box(boxFileName_, TAccess::kReadWrite);
  int64_t end = box.Size();
  {
    TFileHandle index(indexFileName_, TAccess::kRead);
    ReadPlainHeader(index);
    CheckTail(LastRecord(index, WholeRecords(index.Size())), end);
  }
  if (end + static_cast<int64_t>(kSeparatorSize) > kMaxBoxFileBytes) throw Exception(std::string(LoadText(text::kErrorMailboxFileFull)));
  try {
    box.WriteAt(end, kBoxSeparator);
  } catch (const Exception&) {
    Quietly([&] { box.Truncate(end); });
    throw;
  }
  pendingStart_ = end + static_cast<int64_t>(kSeparatorSize);
  // The text the caller now writes must follow the separator with nothing between.
  lock->RefuseNestedAppends();
  appendLock_ = std::move(lock);
  return boxFileName_;
}

void TIdxFile::EndAppend(TIdxRecord& record) {
  if (pendingStart_ < 0) RaiseInternalError("EndAppend without BeginAppend");
  std::unique_ptr<TPairLock> lock = std::move(appendLock_);
  if (!lock) lock = std::make_unique<TPairLock>(indexFileName_, TUse::kEdit);
  TFileHandle index(indexFileName_, TAccess::kReadWrite);
  TIdxHeader header = ReadPlainHeader(index);
  TFileHandle box(boxFileName_, TAccess::kReadWrite);
  int64_t end = box.Size();
  if (end > kMaxBoxFileBytes) throw Exception(std::string(LoadText(text::kErrorMailboxFileFull)));
  if (end < pendingStart_) RaiseFileError(EFileException::kRead, boxFileName_);
  // The text must be on disk before a record can point at it.
  box.Sync();
  record.SetDeleted(false);
  record.SetOffset(static_cast<int32_t>(pendingStart_));
  record.SetLength(static_cast<int32_t>(end - pendingStart_));
  if (record.Identity() == kNoMessage) {
    const TIdxHeader oldHeader = header;
    int32_t last = LastIdentity(header, LastRecord(index, WholeRecords(index.Size())));
    if (last == INT32_MAX) throw Exception(std::string(LoadText(text::kErrorMailboxFileFull)));
    record.SetIdentity(last + 1);
    header.SetCounter(last + 1);
    int64_t at = RecordPosition(WholeRecords(index.Size()));
    try {
      WriteHeaderTo(index, header);
      index.WriteAt(at, record.bytes.data(), kIdxRecordSize);
      index.Sync();
    } catch (const Exception&) {
      Quietly([&] { index.Truncate(at); });
      Quietly([&] { WriteHeaderTo(index, oldHeader); });
      throw;
    }
  } else {
    WriteRecordOver(index, record);
  }
  pendingStart_ = -1;
}

void TIdxFile::WriteRecordOver(TFileHandle& index, const TIdxRecord& record) {
  TIdxRecord found;
  std::optional<int64_t> slot = FindSlot(index, record.Identity(), found);
  if (!slot || found.Deleted()) throw EIdxFileError();
  OverwriteRecord(index, *slot, record, found);
  index.Sync();
}

void TIdxFile::EditHead(const TIdxRecord& record) {
  TPairLock lock(indexFileName_, TUse::kEdit);
  TFileHandle index(indexFileName_, TAccess::kReadWrite);
  WriteRecordOver(index, record);
}

void TIdxFile::ReplaceText(TIdxRecord& record, TStream& stream) {
  TPairLock lock(indexFileName_, TUse::kAppend);
  TFileHandle index(indexFileName_, TAccess::kReadWrite);
  ReadPlainHeader(index);
  TIdxRecord found;
  std::optional<int64_t> slot = FindSlot(index, record.Identity(), found);
  if (!slot || found.Deleted()) return;
  // The new text always goes to the end, and the record is turned to it only once it is on
  // disk: overwriting the old text in place would leave neither text whole after a kill.
  TFileHandle box(boxFileName_, TAccess::kReadWrite);
  const int64_t end = box.Size();
  CheckTail(LastRecord(index, WholeRecords(index.Size())), end);
  const int64_t length = stream.Size();
  if (end + static_cast<int64_t>(kSeparatorSize) + length > kMaxBoxFileBytes) {
    throw Exception(std::string(LoadText(text::kErrorMailboxFileFull)));
  }
  int64_t written = 0;
  try {
    box.WriteAt(end, kBoxSeparator);
    stream.SetPosition(0);
    written = CopyStreamToFile(stream, box, end + static_cast<int64_t>(kSeparatorSize), length);
    box.Sync();
  } catch (const Exception&) {
    Quietly([&] { box.Truncate(end); });
    throw;
  }
  record.SetDeleted(false);
  record.SetOffset(static_cast<int32_t>(end + static_cast<int64_t>(kSeparatorSize)));
  record.SetLength(static_cast<int32_t>(written));
  try {
    OverwriteRecord(index, *slot, record, found);
    index.Sync();
  } catch (const Exception&) {
    Quietly([&] { box.Truncate(end); });
    throw;
  }
}

bool TIdxFile::DeleteMessage(int32_t id) {
  TPairLock lock(indexFileName_, TUse::kEdit);
  TFileHandle index(indexFileName_, TAccess::kReadWrite);
  TIdxRecord record;
  std::optional<int64_t> slot = FindSlot(index, id, record);
  if (!slot) return false;
  TIdxRecord deleted = record;
  deleted.SetDeleted(true);
  OverwriteRecord(index, *slot, deleted, record);
  index.Sync();
  return true;
}

std::vector<int32_t> TIdxFile::DeleteAll() {
  TPairLock lock(indexFileName_, TUse::kEdit);
  TFileHandle index(indexFileName_, TAccess::kReadWrite);
  std::vector<TIdxRecord> records = ReadIndexFrom(index);
  std::vector<int32_t> deleted;
  for (size_t k = 0; k < records.size(); ++k) {
    if (records[k].Deleted()) continue;
    TIdxRecord marked = records[k];
    marked.SetDeleted(true);
    OverwriteRecord(index, static_cast<int64_t>(k), marked, records[k]);
    deleted.push_back(records[k].Identity());
  }
  if (!deleted.empty()) index.Sync();
  return deleted;
}

std::vector<int32_t> TIdxFile::EditRecords(const std::vector<int32_t>& ids,
                                           const std::function<bool(TIdxRecord&)>& change,
                                           bool durable) {
  std::vector<int32_t> changed;
  if (ids.empty()) return changed;
  TPairLock lock(indexFileName_, TUse::kEdit);
  TFileHandle index(indexFileName_, TAccess::kReadWrite);
  TWantedRecords wanted(index, ids);
  for (int32_t id : ids) {
    TWantedRecords::TFound* found = wanted.Find(id);
    if (!found || found->record.Deleted()) continue;
    TIdxRecord record = found->record;
    if (!change(record)) continue;
    OverwriteRecord(index, found->slot, record, found->record);
    found->record = record;
    changed.push_back(id);
  }
  if (durable && !changed.empty()) index.Sync();
  return changed;
}

int32_t TIdxFile::MoveMessage(int32_t id, TIdxFile& target) {
  return MoveMessages({id}, target).front();
}

std::vector<int32_t> TIdxFile::MoveMessages(const std::vector<int32_t>& ids, TIdxFile& target) {
  std::vector<int32_t> result(ids.size(), kNoMessage);
  if (ids.empty()) return result;
  // Both pairs are locked, in the order every process uses, before anything is read.
  const bool sourceFirst = LockBefore(indexFileName_, target.indexFileName_);
  TPairLock first(sourceFirst ? indexFileName_ : target.indexFileName_,
                  sourceFirst ? TUse::kEdit : TUse::kAppend);
  TPairLock second(sourceFirst ? target.indexFileName_ : indexFileName_,
                   sourceFirst ? TUse::kAppend : TUse::kEdit);
  // Read/write from the start: a source that cannot be changed fails before anything moves.
  TFileHandle index(indexFileName_, TAccess::kReadWrite);
  TWantedRecords wanted(index, ids);
  std::vector<TWantedRecords::TFound*> moved;
  std::optional<TFileHandle> box;
  std::optional<TAppendTarget> sink;
  auto finish = [&] {
    if (!sink) return;
    sink->Commit();
    // Not flushed: should the marks be lost, the messages are in both mailboxes, never in
    // neither.
    for (TWantedRecords::TFound* found : moved) {
      TIdxRecord present = found->record;
      present.SetDeleted(false);
      OverwriteRecord(index, found->slot, found->record, present);
    }
  };
  try {
    for (size_t i = 0; i < ids.size(); ++i) {
      TWantedRecords::TFound* found = wanted.Find(ids[i]);
      if (!found || found->record.Deleted()) continue;
      TIdxRecord& record = found->record;
      if (!box) box.emplace(boxFileName_, TAccess::kRead);
      CheckInsideBox(box->Size(), record);
      if (!sink) sink.emplace(target);
      result[i] = sink->AddFromFile(record, *box, record.Offset(), record.Length());
      record.SetDeleted(true);
      moved.push_back(found);
    }
  } catch (const Exception&) {
    finish();
    throw;
  }
  finish();
  return result;
}

// --- TMailBox ---

bool TMailBox::ReadHead(int32_t id, TMailHead& head) {
  std::optional<TIdxRecord> record = GetRecord(id);
  if (!record) return false;
  head = HeadOfRecord(*record);
  return true;
}

void TMailBox::WriteHead(const TMailHead& head) {
  if (EditHeads({head.number}, [&](TMailHead& stored) {
        stored = head;
        return true;
      }).empty()) {
    throw EIdxFileError();
  }
}

void TMailBox::AppendMessage(TMailHead& head, TStream& stream, bool durable,
                             const TAppendNotice& notice, TAppendFiles* kept) {
  TIdxRecord record;
  StoreHead(head, record);
  Append(record, stream, 0, stream.Size(), durable, notice, kept);
  head.number = record.Identity();
}

void TMailBox::LoadHeads(THeadList& list) {
  const TFileHandle index(IndexFileName(), TAccess::kRead);
  const size_t had = list.size();
  const auto records = static_cast<size_t>(WholeRecords(index.Size()));
  list.reserve(had + records);
  PreferLargePages(list.data() + had, (list.capacity() - had) * sizeof(TMailHead));
  THeadTextPool texts(records);
  ForEachRecord(index, [&](const TIdxRecord& r, int64_t) {
    if (!r.Deleted()) ReadHeadOf(r, list.emplace_back(), &texts);
    return true;
  });
}

void TMailBox::LoadHeadsInBlocks(size_t blockHeads,
                                 const std::function<void(const THeadList&)>& visit) {
  const TFileHandle index(IndexFileName(), TAccess::kRead);
  THeadList heads;
  heads.reserve(blockHeads);
  auto texts = std::make_unique<THeadTextPool>(blockHeads);
  const auto hand = [&] {
    visit(heads);
    heads.clear();
    texts = std::make_unique<THeadTextPool>(blockHeads);
  };
  ForEachRecord(index, [&](const TIdxRecord& r, int64_t) {
    if (r.Deleted()) return true;
    ReadHeadOf(r, heads.emplace_back(), texts.get());
    if (heads.size() == blockHeads) hand();
    return true;
  });
  if (!heads.empty()) visit(heads);
}

size_t TMailBox::CountUnread() {
  size_t count = 0;
  ScanRecords([&](const TIdxRecord& r, int64_t) {
    if (!r.Deleted() && r.bytes[kHeadUnreadAt] == 1) ++count;
    return true;
  });
  return count;
}

void TMailBox::LoadIdentities(std::vector<int32_t>& list) {
  ScanRecords([&](const TIdxRecord& r, int64_t) {
    if (!r.Deleted()) list.push_back(r.Identity());
    return true;
  });
}

void TMailBox::CompleteAppend(TMailHead& head) {
  TIdxRecord record;
  StoreHead(head, record);
  record.SetIdentity(head.number);
  EndAppend(record);
  head.number = record.Identity();
}

std::vector<int32_t> TMailBox::EditHeads(const std::vector<int32_t>& numbers,
                                         const std::function<bool(TMailHead&)>& change,
                                         bool durable) {
  return EditRecords(
      numbers,
      [&](TIdxRecord& record) {
        TMailHead head = HeadOfRecord(record);
        if (!change(head)) return false;
        head.number = record.Identity();
        StoreHead(head, record);
        return true;
      },
      durable);
}

}  // namespace kestrel
