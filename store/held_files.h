#pragma once
// Letting go of files whose names are about to go. The system frees a file's blocks when
// its last name and its last descriptor are gone, and on some disks that waits for every
// freed range to be discarded: hundreds of milliseconds for a large box file. Holding a
// descriptor across the rename that drops the name, then closing it on a thread of its
// own, moves that wait off the caller's path. Nothing can reach such a file meanwhile (it
// has no name), and nothing is left behind: the system frees it when the last descriptor
// closes, at the latest when the process ends, and after a power loss when the file
// system is mounted again.

#include <string>
#include <vector>

namespace kestrel {

class THeldFiles {
 public:
  // Holds the files now under these names (those that can be opened).
  explicit THeldFiles(const std::vector<std::string>& fileNames);
  // Closes what was not released.
  ~THeldFiles();
  THeldFiles(const THeldFiles&) = delete;
  THeldFiles& operator=(const THeldFiles&) = delete;

  // Closes the files on a thread of its own (here when no thread can be started).
  void ReleaseBehind();

 private:
  std::vector<int> descriptors_;
};

}  // namespace kestrel
