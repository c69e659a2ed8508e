/*
 * Opens descriptors that keep files alive after their names go, and closes each once, on a
 * detached thread or in the destructor.
 */
#include "store/held_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <system_error>
#include <thread>

namespace kestrel {
namespace {

void CloseAll(const std::vector<int>& descriptors) {
  for (int fd : descriptors) ::close(fd);
}

}  // namespace

THeldFiles::THeldFiles(const std::vector<std::string>& fileNames) {
  descriptors_.reserve(fileNames.size());
  for (const std::string& name : fileNames) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) descriptors_.push_back(fd);
  }
}

THeldFiles::~THeldFiles() { CloseAll(descriptors_); }

void THeldFiles::ReleaseBehind() {
  if (descriptors_.empty()) return;
  try {
    // The thread gets its own copy, and the member is cleared only after the start succeeds, so no
    // descriptor is closed twice.
    std::thread([descriptors = descriptors_] { CloseAll(descriptors); }).detach();
    descriptors_.clear();
  } catch (const std::system_error&) {
    // No thread to spare: the destructor closes them here.
  }
}

}  // namespace kestrel
