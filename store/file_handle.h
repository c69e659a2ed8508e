#pragma once
// One open file of the mail store, closed when the object goes. Every failure raises
// EFileException naming the file. All writes of the store pass through WriteAt or CopyFrom,
// where a test can make them fail (SetWriteFaultForTesting) the way a full disk would.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "settings/file_recorder.h"

namespace kestrel {

class TFileHandle {
 public:
  enum class TAccess { kRead, kReadWrite };

  // Opens an existing file; raises EFileException kOpen.
  TFileHandle(std::string fileName, TAccess access);
  ~TFileHandle();
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;

  // Creates the file (mode 0600) when it does not exist, keeping any bytes it has; raises
  // EFileException kCreate.
  static void CreateIfMissing(const std::string& fileName);

  const std::string& FileName() const { return fileName_; }
  int Descriptor() const { return fd_; }
  // The open file (device and inode), as it was opened.
  unsigned long long Device() const { return dev_; }
  unsigned long long Inode() const { return ino_; }
  // Whether its name still shows this open file (nothing was renamed over it or removed).
  bool NameShowsIt() const;

  int64_t Size() const;
  // Reads up to `count` bytes at `offset`, fewer only at the end of the file; raises
  // EFileException kRead when the system refuses.
  size_t ReadAt(int64_t offset, void* buffer, size_t count) const;
  // Writes all bytes at `offset`; anything less raises EFileException kWrite.
  void WriteAt(int64_t offset, const void* data, size_t count);
  void WriteAt(int64_t offset, std::string_view bytes) {
    WriteAt(offset, bytes.data(), bytes.size());
  }
  // Copies exactly `count` bytes of `source` from `from` to `at` in this file, inside the
  // kernel where it can; a source that ends early raises kRead, a failed write kWrite.
  void CopyFrom(const TFileHandle& source, int64_t from, int64_t at, int64_t count);
  // Cuts the file back to `size` bytes (EFileException kWrite).
  void Truncate(int64_t size);
  // Makes the file's bytes durable (fdatasync; EFileException kWrite).
  void Sync();

 private:
  // CopyFrom with one question to the write fault for the whole range.
  void CopyRange(const TFileHandle& source, int64_t from, int64_t at, int64_t count);

  std::string fileName_;
  int fd_ = -1;
  unsigned long long dev_ = 0, ino_ = 0;
};

// How many writes (and truncations) this process has made to files of the store so far:
// what a cache of a file's contents also compares, since the file's times may not show a
// change made within the same tick of the system's clock.
uint64_t StoreWritesSoFar();

// Test seam: asked before every store write (a long one page by page, 4 KB at a time) with
// the file, offset and byte count; it answers how many of the bytes the write may put
// down before it fails (count = no failure). An empty function removes the fault.
using TWriteFault =
    std::function<size_t(const std::string& fileName, int64_t offset, size_t count)>;
void SetWriteFaultForTesting(TWriteFault fault);

// The test seam that records every change (SetFileRecorderForTesting) is settings/file_recorder.h.

}  // namespace kestrel
