#pragma once
// Test seam: told of every change the program makes to its files once it is made (the
// bytes now at an offset, a cut to a size, a flush of a file's bytes; a file made, renamed
// or removed; a flush of a directory), in order, so that a test can rebuild the states a
// power loss could leave. Null removes it. The store's file layer and the file helpers
// report here; nothing else in the program writes its files.

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrel {

class TFileRecorder {
 public:
  virtual ~TFileRecorder() = default;
  virtual void Written(const std::string& fileName, int64_t offset, std::string_view bytes) = 0;
  virtual void Truncated(const std::string& fileName, int64_t size) = 0;
  virtual void Synced(const std::string& fileName) = 0;
  // A new, empty file of that name.
  virtual void Created(const std::string& fileName) = 0;
  // `to` now names the file `from` named (any file `to` named before lost that name).
  virtual void Renamed(const std::string& from, const std::string& to) = 0;
  virtual void Removed(const std::string& fileName) = 0;
  virtual void DirectorySynced(const std::string& directory) = 0;
};

void SetFileRecorderForTesting(TFileRecorder* recorder);
// The recorder set, or null (the program's own runs).
TFileRecorder* FileRecorder();

}  // namespace kestrel
