#pragma once
// Starting the disk writes of a file while it is still being written, so that the flush at
// its end finds little left to do and producing the bytes overlaps with writing them.
// Used by the whole-file jobs (compressing, enciphering) and by a receive's batch of
// appends to a box file (TAppendFiles).

#include <fcntl.h>

#include <cstdint>

namespace kestrel {

class TWriteBehind {
 public:
  // `fd`: any descriptor of the file; the writes from `from` on are started, `step` bytes
  // at a time.
  explicit TWriteBehind(int fd, int64_t from = 0, int64_t step = kDefaultStep)
      : fd_(fd), started_(from), step_(step) {}

  // Whether enough new bytes lie before `end` to start their writes.
  bool Due(int64_t end) const { return end - started_ >= step_; }
  // The file's bytes up to `end` have been handed to the system: starts their writes when
  // they are due.
  void Written(int64_t end) {
    if (Due(end)) Start(end);
  }
  // The file is complete at `end`: starts the writes of whatever is left, so that they run
  // while the caller checks the file before its flush.
  void Finished(int64_t end) {
    if (end > started_) Start(end);
  }

 private:
  static constexpr int64_t kDefaultStep = 8 * 1024 * 1024;

  void Start(int64_t end) {
    // Only a hint: the caller's final sync is what makes the bytes durable.
    ::sync_file_range(fd_, started_, end - started_, SYNC_FILE_RANGE_WRITE);
    started_ = end;
  }

  int fd_;
  int64_t started_;
  int64_t step_;
};

}  // namespace kestrel
