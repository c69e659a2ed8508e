#include "store/mailbox_recovery.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>

#include "settings/exception.h"
#include "settings/file_io.h"
#include "store/idx_file.h"
#include "store/mailbox_cipher.h"

namespace kestrel {
namespace {

void RenameOver(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) RaiseFileError(EFileException::kWrite, to);
}

// The encryption flag as on disk, or nothing when the index cannot be read whole.
std::optional<bool> EncryptionFlag(const std::string& indexFileName) {
  const int fd = ::open(indexFileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  TIdxHeader header;
  const bool whole = ::pread(fd, header.bytes.data(), header.bytes.size(), 0) ==
                     static_cast<ssize_t>(header.bytes.size());
  ::close(fd);
  if (!whole) return std::nullopt;
  return header.Encrypted();
}

void FinishCompress(const std::string& basePath, const TCompressNames& names) {
  const std::string box = basePath + kBoxExtension;
  if (FileExists(names.BuildBox())) RenameOver(names.BuildBox(), box);
  RenameOver(names.committedIndex, basePath + kIndexExtension);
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
  const std::optional<bool> encrypted = EncryptionFlag(basePath + kIndexExtension);
  if (!encrypted) return;
  DeleteFileIfPresent(*encrypted ? box : enciphered);
  SyncParentDirectory(box);
}

}  // namespace

TCompressNames TCompressNames::Of(const std::string& basePath) {
  return {basePath + ".compress", basePath + ".compressed" + kIndexExtension};
}

std::string TCompressNames::BuildIndex() const { return buildBase + kIndexExtension; }
std::string TCompressNames::BuildBox() const { return buildBase + kBoxExtension; }

TMaintenanceLock::TMaintenanceLock(const std::string& indexFileName) : indexFileName_(indexFileName) {}

TMaintenanceLock::~TMaintenanceLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

bool TMaintenanceLock::TryAcquire() {
  if (fd_ >= 0) return true;
  const int fd = ::open(indexFileName_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void RecoverMailboxFiles(const std::string& basePath) {
  const TCompressNames names = TCompressNames::Of(basePath);
  // Every open of a mailbox comes here: a clean pair (the usual case) costs a few stats,
  // not a lock.
  const bool leftovers = FileExists(names.committedIndex) || FileExists(names.BuildIndex()) ||
                         FileExists(names.BuildBox()) || FileExists(basePath + kEncipheredExtension);
  if (!leftovers) return;
  TMaintenanceLock lock(basePath + kIndexExtension);
  if (!lock.TryAcquire()) return;  // no index yet, or an operation is at work on it
  if (FileExists(names.committedIndex))
    FinishCompress(basePath, names);
  else
    UndoCompress(names);
  SettleCipherFiles(basePath);
}

}  // namespace kestrel
