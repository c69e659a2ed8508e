/*
 * Gives a test its own directory on disk. The constructor creates it and keeps its path, the file
 * helpers turn bare names into paths below it, and the destructor deletes the whole tree.
 * WriteMailSettings builds a mail directory and settings file on top of those helpers. SharedDir
 * is independent of the class and looks up a corpus that outlives the tests.
 */
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "settings/file_io.h"

namespace kestrel::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kestrel-test-XXXXXX").string();
  // mkdtemp overwrites the six X's in place, so it needs a writable buffer, and the pattern is the
  // real path only after this call.
  if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make a temporary directory";
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests make files read-only on purpose; give the owner the right to remove them.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ec)) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::File(std::string_view name) const { return JoinPath(path_, name); }

std::string TempDir::Write(std::string_view name, std::string_view bytes) const {
  const std::string path = File(name);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  EXPECT_TRUE(out.good()) << "cannot write " << path;
  return path;
}

std::string TempDir::WriteMailSettings(std::string_view extra) const {
  std::filesystem::create_directory(File("mail"));
  std::string settings = "[System]\r\nmailroot=" + File("mail") +
                         "\r\ninbox=in\r\noutbox=out\r\ntrashbox=trash\r\naddressbox=address\r\n";
  // The extra text follows the last address book line directly, so a key in it that comes before
  // any section header lands under [System].
  return Write("kestrel.INI", settings.append(extra));
}

std::string TempDir::Read(std::string_view name) const {
  std::ifstream in(File(name), std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing " << File(name);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string SharedDir() {
  const char* overridden = std::getenv("KESTREL_SHARED_DIR");
#ifdef KESTREL_SHARED_DIR
  const std::string dir = overridden ? overridden : KESTREL_SHARED_DIR;
#else
  const std::string dir = overridden ? overridden : "";
#endif
  // A variable that is set but empty still overrides the built-in directory and gives the empty
  // result. The path returned is the parent of `corpus`, not `corpus` itself.
  return !dir.empty() && DirectoryExists(JoinPath(dir, "corpus")) ? dir : std::string();
}

}  // namespace kestrel::test
