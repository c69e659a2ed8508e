#include "store/pair_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/exception.h"
#include "store/idx_file.h"
#include "store/mailbox_recovery.h"

namespace kestrel {
namespace {

struct TKey {
  unsigned long long dev = 0, ino = 0;
  bool operator==(const TKey&) const = default;
  bool operator<(const TKey& o) const { return std::tie(dev, ino) < std::tie(o.dev, o.ino); }
};

TKey KeyOf(const struct stat& st) {
  return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

// The pairs whose lock a thread of this process holds.
struct THold {
  TKey key;
  std::thread::id thread;
  // Makes a nested Acquire for appending throw instead of sharing the hold.
  bool refuseAppends = false;
};

std::mutex& HoldsMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<THold>& Holds() {
  static std::vector<THold> holds;
  return holds;
}

// Call with HoldsMutex locked and drop the pointer before unlocking: adding or erasing an entry
// can move the others.
THold* FindHold(const TKey& key, std::thread::id thread) {
  for (THold& hold : Holds())
    if (hold.key == key && hold.thread == thread) return &hold;
  return nullptr;
}

// Closes a descriptor unless it is handed on.
class TOpenFd {
 public:
  explicit TOpenFd(int fd) : fd_(fd) {}
  ~TOpenFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  TOpenFd(const TOpenFd&) = delete;
  TOpenFd& operator=(const TOpenFd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

int OpenIndex(const std::string& name) {
  int fd;
  do {
    // O_CLOEXEC keeps the descriptor, and the lock with it, out of programs started later;
    // O_NONBLOCK keeps the open from waiting if the name is a FIFO.
    fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

TKey KeyOfFd(int fd, const std::string& name) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) RaiseFileError(EFileException::kOpen, name, errno);
  return KeyOf(st);
}

// Whether the name still shows the open file (a compress may have renamed another over it).
bool NameShows(const std::string& name, const TKey& key) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && KeyOf(st) == key;
}

bool Flock(int fd, int operation) {
  int result;
  do {
    result = ::flock(fd, operation);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

std::string BaseOf(const std::string& indexFileName) {
  // Cuts by length alone, so the name must end in kIndexExtension.
  return indexFileName.substr(0, indexFileName.size() - std::strlen(kIndexExtension));
}

}  // namespace

TPairLock::TPairLock(std::string indexFileName) : indexFileName_(std::move(indexFileName)) {}

TPairLock::TPairLock(std::string indexFileName, TUse use) : TPairLock(std::move(indexFileName)) {
  Acquire(use);
}

TPairLock::~TPairLock() {
  Release();
  if (idleFd_ >= 0) ::close(idleFd_);
}

void TPairLock::Acquire(TUse use) {
  if (held_) return;
  for (;;) {
    // The file Unlock kept (locked before as dev_/ino_) is checked like a fresh open:
    // NameShows below.
    const bool kept = idleFd_ >= 0;
    TOpenFd fd(kept ? std::exchange(idleFd_, -1) : OpenIndex(indexFileName_));
    if (fd.get() < 0) RaiseFileError(EFileException::kOpen, indexFileName_, errno);
    const TKey key = kept ? TKey{dev_, ino_} : KeyOfFd(fd.get(), indexFileName_);
    {
      std::lock_guard guard(HoldsMutex());
      if (THold* hold = FindHold(key, std::this_thread::get_id())) {
        if (use == TUse::kAppend && hold->refuseAppends)
          throw Exception(LoadFormat(text::kErrorMailboxInUse, {indexFileName_}));
        held_ = true;
        dev_ = key.dev;
        ino_ = key.ino;
        return;
      }
    }
    if (!Flock(fd.get(), LOCK_EX)) RaiseFileError(EFileException::kOpen, indexFileName_, errno);
    if (!NameShows(indexFileName_, key)) continue;
    // Leftovers of an interrupted compress or cipher step are settled before anything is
    // written; finishing a compress puts a new index file under the name.
    const std::string base = BaseOf(indexFileName_);
    if (HasRecoveryWork(base)) {
      RecoverLocked(base);
      if (!NameShows(indexFileName_, key)) continue;
    }
    std::lock_guard guard(HoldsMutex());
    Holds().push_back({key, std::this_thread::get_id()});
    fd_ = fd.release();
    held_ = true;
    dev_ = key.dev;
    ino_ = key.ino;
    return;
  }
}

bool TPairLock::TryAcquire() {
  // An object that merely shares a hold answers false, since it does not own the lock.
  if (held_) return fd_ >= 0;
  for (;;) {
    TOpenFd fd(OpenIndex(indexFileName_));
    // flock treats separately opened descriptors as rivals even within one process, so this also
    // fails when the calling thread holds the pair through another object.
    if (fd.get() < 0 || !Flock(fd.get(), LOCK_EX | LOCK_NB)) return false;
    const TKey key = KeyOfFd(fd.get(), indexFileName_);
    if (!NameShows(indexFileName_, key)) continue;
    std::lock_guard guard(HoldsMutex());
    // The true refuses nested appends from the start, as RefuseNestedAppends does for a lock taken
    // by Acquire.
    Holds().push_back({key, std::this_thread::get_id(), true});
    fd_ = fd.release();
    held_ = true;
    dev_ = key.dev;
    ino_ = key.ino;
    return true;
  }
}

void TPairLock::RefuseNestedAppends() {
  std::lock_guard guard(HoldsMutex());
  if (THold* hold = FindHold({dev_, ino_}, std::this_thread::get_id())) hold->refuseAppends = true;
}

void TPairLock::CheckAppendAllowed() const {
  std::lock_guard guard(HoldsMutex());
  const THold* hold = FindHold({dev_, ino_}, std::this_thread::get_id());
  if (hold && hold->refuseAppends)
    throw Exception(LoadFormat(text::kErrorMailboxInUse, {indexFileName_}));
}

int TPairLock::GiveUpHold() {
  held_ = false;
  if (fd_ < 0) return -1;  // a shared hold: the lock stays with its owner
  std::lock_guard guard(HoldsMutex());
  std::vector<THold>& holds = Holds();
  auto it = std::find_if(holds.begin(), holds.end(), [&](const THold& hold) {
    return hold.key == TKey{dev_, ino_} && hold.thread == std::this_thread::get_id();
  });
  // The entry goes while the file is still locked, so the list does not name a lock already given
  // up.
  if (it != holds.end()) holds.erase(it);
  return std::exchange(fd_, -1);
}

void TPairLock::Release() {
  if (!held_) return;
  const int fd = GiveUpHold();
  if (fd >= 0) ::close(fd);  // closing releases the lock
}

void TPairLock::Unlock() {
  if (!held_) return;
  const int fd = GiveUpHold();
  if (fd < 0) return;
  if (Flock(fd, LOCK_UN)) {
    // The open descriptor keeps the inode from being reused, so dev_ and ino_ still identify this
    // file when Acquire takes it up again.
    idleFd_ = fd;
  } else {
    ::close(fd);  // closing releases the lock as well
  }
}

bool LockBefore(const std::string& indexA, const std::string& indexB) {
  auto key = [](const std::string& name) {
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) RaiseFileError(EFileException::kOpen, name, errno);
    return KeyOf(st);
  };
  // Compares device first, then inode: (8, 120) comes before (8, 305), and both before (9, 4).
  // Taking two pairs in this order keeps two callers from each waiting for the other. Two names of
  // one file give false either way round.
  return key(indexA) < key(indexB);
}

}  // namespace kestrel
