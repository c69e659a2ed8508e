/*
 * Wraps one POSIX descriptor and turns failed system calls into EFileException. The constructor
 * opens the file and notes its device and inode, which NameShowsIt later compares with what the
 * name leads to. Reads and writes pass explicit offsets, so no shared file position matters.
 * WriteAt and CopyRange follow one order: count the write, ask the test fault how much may go
 * down, put down that much, tell the recorder, then raise if it was less than wanted. The counter,
 * the fault and the recorder are shared by all handles of the process.
 */
#include "store/file_handle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <utility>

#include "settings/exception.h"

namespace kestrel {

namespace {

// Under a test's write fault, long writes and copies go page by page, each page asked for,
// the way a disk fails part of the way through a long write.
constexpr size_t kFaultPieceBytes = 4096;

std::atomic<uint64_t> writesSoFar{0};

// A function-local static is built on first use, so it is ready even for a caller running during
// static initialization.
TWriteFault& WriteFault() {
  static TWriteFault fault;
  return fault;
}

// Writes all bytes with pwrite, retrying on interruption; false on any failure.
bool WriteFully(int fd, int64_t offset, const char* data, size_t count) {
  while (count > 0) {
    ssize_t n = ::pwrite(fd, data, count, offset);
    if (n < 0 && errno == EINTR) continue;
    // A short write is no failure: the loop goes on with the rest, and only an error or a write of
    // nothing ends it.
    if (n <= 0) return false;
    data += n;
    offset += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// Relaxed order is enough for a bare count; it orders no other memory between threads.
uint64_t StoreWritesSoFar() { return writesSoFar.load(std::memory_order_relaxed); }

void SetWriteFaultForTesting(TWriteFault fault) { WriteFault() = std::move(fault); }

TFileHandle::TFileHandle(std::string fileName, TAccess access) : fileName_(std::move(fileName)) {
  // Non-blocking, so that a pipe put where a mailbox file should be cannot hang the open;
  // only regular files are accepted below.
  int flags = (access == TAccess::kRead ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK;
  do {
    fd_ = ::open(fileName_.c_str(), flags);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) RaiseFileError(EFileException::kOpen, fileName_, errno);
  struct stat st {};
  const bool known = ::fstat(fd_, &st) == 0;
  if (!known || !S_ISREG(st.st_mode)) {
    // A file that is there but is no regular file has no system error of its own.
    const int error = !known ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    ::close(fd_);
    RaiseFileError(EFileException::kOpen, fileName_, error);
  }
  dev_ = static_cast<unsigned long long>(st.st_dev);
  ino_ = static_cast<unsigned long long>(st.st_ino);
}

// False also when stat fails, as when the name is gone. A symbolic link is followed, as it was at
// the open.
bool TFileHandle::NameShowsIt() const {
  struct stat st {};
  return ::stat(fileName_.c_str(), &st) == 0 &&
         static_cast<unsigned long long>(st.st_dev) == dev_ &&
         static_cast<unsigned long long>(st.st_ino) == ino_;
}

TFileHandle::~TFileHandle() {
  if (fd_ >= 0) ::close(fd_);
}

void TFileHandle::CreateIfMissing(const std::string& fileName) {
  // O_EXCL tells a file made here from one already there, so that the recorder hears of new files
  // only. The second open has no O_TRUNC and keeps the bytes.
  int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  const bool made = fd >= 0;
  if (!made && errno == EEXIST) fd = ::open(fileName.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) RaiseFileError(EFileException::kCreate, fileName, errno);
  ::close(fd);
  if (made && FileRecorder()) FileRecorder()->Created(fileName);
}

int64_t TFileHandle::Size() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) RaiseFileError(EFileException::kRead, fileName_, errno);
  return st.st_size;
}

size_t TFileHandle::ReadAt(int64_t offset, void* buffer, size_t count) const {
  if (offset < 0) RaiseFileError(EFileException::kRead, fileName_);
  auto* out = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(fd_, out + done, count - done, offset + static_cast<int64_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) RaiseFileError(EFileException::kRead, fileName_, errno);
    // End of file: the bytes read so far are the answer, 0 when the offset lies at or past the
    // end.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

void TFileHandle::WriteAt(int64_t offset, const void* data, size_t count) {
  const char* bytes = static_cast<const char*>(data);
  // With a fault set, 10000 bytes go as 4096, 4096 and 1808, each asked for and counted by its own
  // call. A piece is never longer than the limit, so the recursion is one level deep.
  if (WriteFault() && count > kFaultPieceBytes) {
    for (size_t done = 0; done < count; done += kFaultPieceBytes)
      WriteAt(offset + static_cast<int64_t>(done), bytes + done,
              std::min(count - done, kFaultPieceBytes));
    return;
  }
  writesSoFar.fetch_add(1, std::memory_order_relaxed);
  size_t allowed = WriteFault() ? WriteFault()(fileName_, offset, count) : count;
  bool ok = WriteFully(fd_, offset, bytes, allowed < count ? allowed : count);
  // The recorder is told before a shortened write raises: with 1000 of 4096 bytes allowed, those
  // 1000 are in the file and on record when kWrite follows.
  if (FileRecorder() && ok)
    FileRecorder()->Written(fileName_, offset, std::string_view(bytes, std::min(allowed, count)));
  if (!ok) RaiseFileError(EFileException::kWrite, fileName_, errno);
  if (allowed < count) RaiseFileError(EFileException::kWrite, fileName_);
}

void TFileHandle::CopyFrom(const TFileHandle& source, int64_t from, int64_t at, int64_t count) {
  if (!WriteFault()) return CopyRange(source, from, at, count);
  for (int64_t done = 0; done < count;) {
    const int64_t piece = std::min(count - done, static_cast<int64_t>(kFaultPieceBytes));
    CopyRange(source, from + done, at + done, piece);
    done += piece;
  }
}

void TFileHandle::CopyRange(const TFileHandle& source, int64_t from, int64_t at, int64_t count) {
  writesSoFar.fetch_add(1, std::memory_order_relaxed);
  size_t allowed = WriteFault() ? WriteFault()(fileName_, at, static_cast<size_t>(count))
                                : static_cast<size_t>(count);
  int64_t limit = std::min<int64_t>(count, static_cast<int64_t>(allowed));
  // The kernel call advances both offsets itself; the fallback must do so by hand. A switch
  // between them halfway therefore goes on at the right place.
  off64_t in = from, out = at;
  int64_t done = 0;
  bool kernel = true;
  std::string buffer;
  while (done < limit) {
    ssize_t n = -1;
    if (kernel) {
      n = ::copy_file_range(source.fd_, &in, fd_, &out, static_cast<size_t>(limit - done), 0);
      if (n < 0 && errno == EINTR) continue;
      // These errors mean the kernel cannot copy between these two files, not that the copy
      // failed; the rest goes through the buffer.
      if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
        kernel = false;
        continue;
      }
      if (n < 0) RaiseFileError(EFileException::kWrite, fileName_, errno);
      // Nothing copied while bytes are still wanted means the source has ended.
      if (n == 0) RaiseFileError(EFileException::kRead, source.fileName_);
    } else {
      if (buffer.empty()) buffer.resize(64 * 1024);
      size_t want =
          static_cast<size_t>(std::min<int64_t>(limit - done, static_cast<int64_t>(buffer.size())));
      size_t got = source.ReadAt(in, buffer.data(), want);
      if (got == 0) RaiseFileError(EFileException::kRead, source.fileName_);
      if (!WriteFully(fd_, out, buffer.data(), got))
        RaiseFileError(EFileException::kWrite, fileName_, errno);
      n = static_cast<ssize_t>(got);
      in += n;
      out += n;
    }
    done += n;
  }
  // Bytes copied inside the kernel never passed through this process, so they are read back for
  // the recorder.
  if (FileRecorder() && done > 0) {
    std::string copied(static_cast<size_t>(done), '\0');
    ReadAt(at, copied.data(), copied.size());
    FileRecorder()->Written(fileName_, at, copied);
  }
  if (limit < count) RaiseFileError(EFileException::kWrite, fileName_);
}

void TFileHandle::Truncate(int64_t size) {
  // Counted because a cut changes the contents, though the write fault is not asked; Sync changes
  // none and is not counted.
  writesSoFar.fetch_add(1, std::memory_order_relaxed);
  if (::ftruncate(fd_, size) != 0) RaiseFileError(EFileException::kWrite, fileName_, errno);
  if (FileRecorder()) FileRecorder()->Truncated(fileName_, size);
}

void TFileHandle::Sync() {
  if (::fdatasync(fd_) != 0) RaiseFileError(EFileException::kWrite, fileName_, errno);
  if (FileRecorder()) FileRecorder()->Synced(fileName_);
}

}  // namespace kestrel
