/*
 * Reads, replaces, creates, appends to and removes files through POSIX calls, turning most
 * failures into EFileException. Replacement and creation share WriteSibling, which leaves a
 * flushed temporary file beside the target; the caller then moves it to its final name and flushes
 * the directory. That order matters, since a name made durable before the bytes could lead to an
 * incomplete file after a power loss. Changes are reported to the file recorder, if one is set,
 * after they succeed.
 */
#include "settings/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "settings/exception.h"
#include "settings/file_recorder.h"

namespace kestrel {
namespace {

// Closes a descriptor on every path out of a function.
class TFd {
 public:
  explicit TFd(int fd) : fd_(fd) {}
  ~TFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor a second time.
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int get() const { return fd_; }
  // Closes now, reporting whether the close (and so the last write) succeeded.
  bool Close() {
    const int fd = fd_;
    // Cleared before the close, so that the destructor does not close the number again; by then it
    // could belong to another file.
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may take fewer bytes than offered: if 4 of 10 are taken, the loop goes on with the
    // remaining 6.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// unlink(2), told to the recorder when it removed the name.
int RemoveFile(const std::string& path) {
  const int result = ::unlink(path.c_str());
  // After a failed unlink the recorder is not called, so errno still holds the reason when the
  // caller reads it.
  if (result == 0 && FileRecorder()) FileRecorder()->Removed(path);
  return result;
}

// Writes the pieces to a new sibling of `path` (mode 0600) and flushes it; returns its name.
std::string WriteSibling(const std::string& path, const TBytePieces& pieces) {
  // The temporary file lies in the target's own directory because rename cannot cross file
  // systems. mkostemp replaces the X characters in place, so temp then holds the real name.
  std::string temp = path + ".XXXXXX";
  TFd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) RaiseFileError(EFileException::kWrite, path, errno);
  TFileRecorder* recorder = FileRecorder();
  if (recorder) recorder->Created(temp);
  // The mode given at creation is subject to the umask; this sets it exactly.
  bool written = ::fchmod(fd.get(), 0600) == 0;
  int64_t at = 0;
  // After a failed write no further piece is requested, and errno stays that of the failure.
  for (std::string_view piece; written && !(piece = pieces()).empty();) {
    written = WriteAll(fd.get(), piece);
    if (written && recorder) recorder->Written(temp, at, piece);
    at += static_cast<int64_t>(piece.size());
  }
  // The flush must come before the close, which gives up the descriptor. A failing close counts as
  // a failed write.
  written = written && ::fsync(fd.get()) == 0 && fd.Close();
  if (!written) {
    // Saved first, because removing the temporary file can change errno.
    const int error = errno;
    RemoveFile(temp);
    RaiseFileError(EFileException::kWrite, path, error);
  }
  if (recorder) recorder->Synced(temp);
  return temp;
}

// The bytes as a single piece.
TBytePieces OnePiece(std::string_view bytes) {
  // Only the view is captured, so the bytes must outlive the returned function. The second call
  // returns the empty piece that ends the sequence.
  return [bytes, given = false]() mutable {
    if (given) return std::string_view{};
    given = true;
    return bytes;
  };
}

}  // namespace

std::optional<std::string> ReadFileBytes(const std::string& path, size_t maxBytes) {
  std::string bytes;
  // An empty file gives an empty string; only a missing one gives nullopt.
  if (!ReadFilePieces(path, maxBytes, [&](std::string_view piece) { bytes += piece; })) {
    return std::nullopt;
  }
  return bytes;
}

bool ReadFilePieces(const std::string& path, size_t maxBytes,
                    const std::function<void(std::string_view piece)>& take) {
  TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return false;
    RaiseFileError(EFileException::kRead, path, errno);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) RaiseFileError(EFileException::kRead, path, errno);
  // Opening a directory for reading succeeds, so it has to be refused here.
  if (S_ISDIR(st.st_mode)) RaiseFileError(EFileException::kRead, path, EISDIR);
  char buffer[65536];
  size_t total = 0;
  while (true) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseFileError(EFileException::kRead, path, errno);
    }
    if (n == 0) break;
    total += static_cast<size_t>(n);
    // Checked before the piece is handed on, so `take` never receives more than maxBytes in total;
    // a file of exactly maxBytes passes. No errno is given, as no system call failed.
    if (total > maxBytes) RaiseFileError(EFileException::kRead, path);
    // The view points into the buffer that the next read overwrites, so `take` must copy what it
    // wants to keep.
    take(std::string_view(buffer, static_cast<size_t>(n)));
  }
  return true;
}

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
  WriteFileAtomically(path, OnePiece(bytes));
}

void WriteFileAtomically(const std::string& path, const TBytePieces& pieces) {
  const std::string temp = WriteSibling(path, pieces);
  // Until this succeeds the old file is untouched, and a failure only costs the temporary one.
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    RemoveFile(temp);
    RaiseFileError(EFileException::kWrite, path, error);
  }
  if (FileRecorder()) FileRecorder()->Renamed(temp, path);
  SyncParentDirectory(path);
}

bool CreateFileAtomically(const std::string& path, std::string_view bytes) {
  const std::string temp = WriteSibling(path, OnePiece(bytes));
  // The kernel checks for an existing target and renames in one step, so a file made by another
  // program in the meantime is not overwritten.
  int result = ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
  if (result != 0 && errno == EINVAL) {
    // A file system without the no-replace rename: a hard link never replaces either.
    result = ::link(temp.c_str(), path.c_str());
    const int error = errno;
    ::unlink(temp.c_str());
    // The unlink may have changed errno, and the tests below need the result of the link.
    errno = error;
  }
  if (result != 0) {
    const int error = errno;
    RemoveFile(temp);
    if (error == EEXIST) return false;
    RaiseFileError(EFileException::kWrite, path, error);
  }
  if (FileRecorder()) FileRecorder()->Renamed(temp, path);
  SyncParentDirectory(path);
  return true;
}

void AppendFileDurably(const std::string& path, std::string_view bytes) {
  // Must be asked before the open, which creates a missing file.
  const bool existed = FileExists(path);
  TFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
  TFileRecorder* recorder = FileRecorder();
  if (recorder && fd.get() >= 0 && !existed) recorder->Created(path);
  // The end before writing is the offset at which the recorder is told the bytes lie.
  const off_t at = fd.get() < 0 ? -1 : ::lseek(fd.get(), 0, SEEK_END);
  // The chain stops at the first failure, so errno belongs to that call. Bytes already appended
  // are not taken back.
  if (at < 0 || !WriteAll(fd.get(), bytes) || ::fdatasync(fd.get()) != 0 || !fd.Close()) {
    RaiseFileError(EFileException::kWrite, path, errno);
  }
  if (recorder) {
    recorder->Written(path, at, bytes);
    recorder->Synced(path);
  }
  // A new file's name lives in its directory, which the flush of the file's data need not cover.
  if (!existed) SyncParentDirectory(path);
}

std::optional<char> LastByteOf(const std::string& path) {
  TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  char c;
  const off_t size = fd.get() < 0 ? -1 : ::lseek(fd.get(), 0, SEEK_END);
  // The last byte lies at size - 1, so a file of 10 bytes is read at offset 9; size 0 and a failed
  // open or seek are caught first.
  if (size <= 0 || ::pread(fd.get(), &c, 1, size - 1) != 1) return std::nullopt;
  return c;
}

void DeleteFileIfPresent(const std::string& path) {
  if (RemoveFile(path) != 0 && errno != ENOENT)
    RaiseFileError(EFileException::kDelete, path, errno);
}

void RenameFile(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) RaiseFileError(EFileException::kWrite, to, errno);
  if (FileRecorder()) FileRecorder()->Renamed(from, to);
}

void SyncParentDirectory(const std::string& path) {
  const std::string directory = DirectoryOf(path);
  TFd dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A failure here raises nothing; the recorder just is not told of a flush.
  if (dir.get() >= 0 && ::fsync(dir.get()) == 0 && FileRecorder())
    FileRecorder()->DirectorySynced(directory);
}

bool FileExists(const std::string& path) {
  struct stat st {};
  // Anything that is not a directory counts as a file, and a path that stat cannot examine counts
  // as absent.
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeDirectories(const std::string& path) {
  if (path.empty()) return false;
  if (DirectoryExists(path)) return true;
  const std::string parent = DirectoryOf(path);
  // Parents are made from the top down: for "a/b/c" with only "a" present, the inner call makes
  // "a/b" first. A path that is its own parent, such as "/", ends the recursion.
  if (parent != path && !DirectoryExists(parent) && !MakeDirectories(parent)) return false;
  if (::mkdir(path.c_str(), 0700) == 0) return true;
  if (errno != EEXIST) return false;
  if (DirectoryExists(path)) return true;  // made meanwhile by another
  errno = ENOTDIR;  // a file stands where the directory should be
  return false;
}

std::string JoinPath(std::string_view dir, std::string_view name) {
  std::string out(dir);
  if (!out.empty() && out.back() != '/') out += '/';
  out += name;
  return out;
}

// Trailing slashes are dropped first, so "/tmp/x/" gives "/tmp"; "/x" gives "/" and "x" gives ".".
std::string DirectoryOf(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

}  // namespace kestrel
