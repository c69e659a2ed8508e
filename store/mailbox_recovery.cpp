#include "store/mailbox_recovery.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <array>
#include <map>
#include <mutex>

#include "settings/exception.h"
#include "settings/file_io.h"
#include "store/idx_file.h"
#include "store/mailbox_cipher.h"
#include "store/file_handle.h"
#include "store/maintenance.h"
#include "store/pair_lock.h"

namespace kestrel {
namespace {

// The first 64 bytes of a file; nothing when it has fewer or cannot be read.
std::optional<TIdxHeader> HeaderOf(const std::string& indexFileName) {
  const int fd = ::open(indexFileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  TIdxHeader header;
  const bool whole = ::pread(fd, header.bytes.data(), header.bytes.size(), 0) ==
                     static_cast<ssize_t>(header.bytes.size());
  ::close(fd);
  if (!whole) return std::nullopt;
  return header;
}

// A committed compress of this mailbox: its index has the header of the mailbox's index
// (or the mailbox has none left to lose).
bool IsCommittedCompress(const std::string& basePath, const TCompressNames& names) {
  if (!FileExists(names.committedIndex)) return false;
  const std::optional<TIdxHeader> committed = HeaderOf(names.committedIndex);
  if (!committed) return false;
  const std::string index = basePath + kIndexExtension;
  if (!FileExists(index)) return true;
  const std::optional<TIdxHeader> current = HeaderOf(index);
  return current && current->bytes == committed->bytes;
}

void FinishCompress(const std::string& basePath, const TCompressNames& names) {
  const std::string box = basePath + kBoxExtension;
  if (FileExists(names.BuildBox())) RenameFile(names.BuildBox(), box);
  RenameFile(names.committedIndex, basePath + kIndexExtension);
  SyncParentDirectory(box);
}

void UndoCompress(const TCompressNames& names) {
  DeleteFileIfPresent(names.BuildIndex());
  DeleteFileIfPresent(names.BuildBox());
}

// Both the plain and the enciphered box file exist: keep the one the flag names.
void SettleCipherFiles(const std::string& basePath) {
  const std::string box = basePath + kBoxExtension;
  const std::string enciphered = basePath + kEncipheredExtension;
  if (!FileExists(box) || !FileExists(enciphered)) return;
  const std::optional<TIdxHeader> header = HeaderOf(basePath + kIndexExtension);
  if (!header) return;
  DeleteFileIfPresent(header->Encrypted() ? box : enciphered);
  SyncParentDirectory(box);
}

// Hides the records of an unflushed batch whose texts a power loss took (above).
void SettleUnflushed(const std::string& basePath) {
  const std::string marker = UnflushedMarkerOf(basePath);
  // A writer whose appends are still unflushed holds the marker: it is no leftover.
  const int fd = ::open(marker.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  const struct TClose {
    int fd;
    ~TClose() { ::close(fd); }
  } close{fd};
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return;
  const std::optional<std::string> from = ReadFileBytes(marker, 64);
  if (!from || !FileExists(basePath + kBoxExtension)) return;  // an enciphered box takes no appends
  TFileHandle box(basePath + kBoxExtension, TFileHandle::TAccess::kRead);
  TFileHandle index(basePath + kIndexExtension, TFileHandle::TAccess::kReadWrite);
  box.Sync();
  index.Sync();
  const int64_t boxSize = box.Size();
  int64_t at = std::max<int64_t>(static_cast<int64_t>(kIdxHeaderSize), std::atoll(from->c_str()));
  for (TIdxRecord record; index.ReadAt(at, record.bytes.data(), kIdxRecordSize) == kIdxRecordSize;
       at += kIdxRecordSize) {
    if (record.Deleted() || PointsAtText(box, boxSize, record)) continue;
    record.SetDeleted(true);
    index.WriteAt(at, record.bytes.data(), kIdxRecordSize);
  }
  index.Sync();
  DeleteFileIfPresent(marker);
}

}  // namespace

std::string UnflushedMarkerOf(const std::string& basePath) { return basePath + ".unflushed"; }

namespace {

// The markers this process holds (open, with a shared lock) while its appends are unflushed.
std::mutex& MarkersMutex() {
  static std::mutex mutex;
  return mutex;
}

std::map<std::string, int>& HeldMarkers() {
  static std::map<std::string, int> held;
  return held;
}

// A marker this process holds is no leftover: its appends are still to be flushed (and
// SettleUnflushed could not take it from the hold anyway).
bool HoldsUnflushedMarker(const std::string& basePath) {
  std::lock_guard guard(MarkersMutex());
  return HeldMarkers().count(basePath) != 0;
}

}  // namespace

void MarkUnflushed(const std::string& basePath, int64_t indexSize) {
  std::lock_guard guard(MarkersMutex());
  if (HeldMarkers().count(basePath)) return;
  const std::string marker = UnflushedMarkerOf(basePath);
  const bool existed = FileExists(marker);
  TFileHandle::CreateIfMissing(marker);
  TFileHandle file(marker, TFileHandle::TAccess::kReadWrite);
  const int fd = ::dup(file.Descriptor());
  if (fd < 0 || ::flock(fd, LOCK_SH) != 0) {
    if (fd >= 0) ::close(fd);
    RaiseFileError(EFileException::kCreate, marker);
  }
  // Another program's unflushed appends may have made it, from an earlier size: kept.
  if (file.Size() == 0) {
    file.WriteAt(0, std::to_string(indexSize));
    file.Sync();
  }
  if (!existed) SyncParentDirectory(marker);
  HeldMarkers()[basePath] = fd;
}

void ClearUnflushed(const std::string& basePath) {
  std::lock_guard guard(MarkersMutex());
  auto it = HeldMarkers().find(basePath);
  if (it == HeldMarkers().end()) return;
  // The marker goes only when no other program's appends are unflushed under it.
  if (::flock(it->second, LOCK_EX | LOCK_NB) == 0) DeleteFileIfPresent(UnflushedMarkerOf(basePath));
  ::close(it->second);
  HeldMarkers().erase(it);
}

TCompressNames TCompressNames::Of(const std::string& basePath) {
  return {basePath + ".compress", basePath + ".compressed" + kIndexExtension};
}

std::string TCompressNames::BuildIndex() const { return buildBase + kIndexExtension; }
std::string TCompressNames::BuildBox() const { return buildBase + kBoxExtension; }

bool HasRecoveryWork(const std::string& basePath) {
  const TCompressNames names = TCompressNames::Of(basePath);
  return FileExists(names.committedIndex) || FileExists(names.BuildIndex()) ||
         FileExists(names.BuildBox()) || FileExists(basePath + kEncipheredExtension) ||
         (!HoldsUnflushedMarker(basePath) && FileExists(UnflushedMarkerOf(basePath)));
}

void RecoverLocked(const std::string& basePath) {
  const TCompressNames names = TCompressNames::Of(basePath);
  if (IsCommittedCompress(basePath, names))
    FinishCompress(basePath, names);
  else
    UndoCompress(names);
  SettleCipherFiles(basePath);
  SettleUnflushed(basePath);
}

void RecoverMailboxFiles(const std::string& basePath) {
  // Every open of a mailbox comes here: a clean pair (the usual case) costs a few stats,
  // not a lock.
  if (!HasRecoveryWork(basePath)) return;
  TPairLock lock(basePath + kIndexExtension);
  if (!lock.TryAcquire()) return;  // no index yet, or an operation is at work on it
  RecoverLocked(basePath);
}

bool IsCompressWorkFile(const std::string& fileName) {
  for (const std::string& suffix :
       {TCompressNames::Of("").BuildIndex(), TCompressNames::Of("").BuildBox(),
        TCompressNames::Of("").committedIndex})
    if (fileName.size() > suffix.size() && fileName.ends_with(suffix)) return true;
  return false;
}

}  // namespace kestrel
