#pragma once
// A fresh directory for one test, removed with everything in it afterwards.

#include <string>
#include <string_view>

namespace kestrel::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(std::string_view name) const;  // path() + "/" + name

  // Writes `bytes` to the file `name` in the directory; returns its path.
  std::string Write(std::string_view name, std::string_view bytes) const;
  // The mail directory `mail` and the settings file `kestrel.INI` over it, with the
  // mailboxes in, out, trash and address, and `extra` (further sections) after them;
  // returns the settings file's path.
  std::string WriteMailSettings(std::string_view extra = {}) const;
  // The bytes of the file `name` (fails the test when it is missing).
  std::string Read(std::string_view name) const;

 private:
  std::string path_;
};

// The shared corpus directory, or empty when it is absent (a fresh clone).
std::string SharedDir();

}  // namespace kestrel::test
