/*
 * Checks how the name a sender gave an attachment becomes one plain file name, first in the system
 * set and then in UTF-8 for the disk, with the length held to 255 bytes in each spelling.
 */
#include "message/attach_file_name.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrel {
namespace {

// A long name loses bytes from its stem, not from its extension: 251 bytes and the 4 of ".pdf"
// make 255.
TEST(SafeAttachFileName, OneComponentOfTheDirectory) {
  const struct {
    const char* name;
    std::string in;
    std::string out;
  } cases[] = {
      {"plain", "report.pdf", "report.pdf"},
      {"Unix path", "/etc/passwd", "passwd"},
      {"Windows path", "C:\\docs\\a.txt", "a.txt"},
      {"parent directories", "../../x", "x"},
      {"only dots", "..", "attachment"},
      {"hidden file", ".bashrc", "bashrc"},
      {"control bytes", std::string("a\x01\nb\x7F.txt"), "ab.txt"},
      {"trailing dots and blanks", "a.txt. . ", "a.txt"},
      {"empty", "", "attachment"},
      {"GBK trail byte 0x5C is no separator", "\x95\x5C.txt", "\x95\x5C.txt"},
      {"long name keeps its extension", std::string(300, 'n') + ".pdf",
       std::string(251, 'n') + ".pdf"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(SafeAttachFileName(row.in), row.out);
  }
}

TEST(DiskFileName, SafeNameInUtf8CutAtACharacter) {
  // 报告.pdf in the system set, then as the file system spells it.
  EXPECT_EQ(DiskFileName("..\\\xB1\xA8\xB8\xE6.pdf"), "\xE6\x8A\xA5\xE5\x91\x8A.pdf");
  // 120 two-byte characters fit the system set's 255 bytes but are 360 bytes in UTF-8.
  std::string name;
  for (int i = 0; i < 120; ++i) name += "\xB1\xA8";
  const std::string disk = DiskFileName(name + ".txt");
  // 83 characters of three bytes and ".txt" make 253 bytes; an 84th would make 256.
  EXPECT_EQ(disk.size(), 3u * 83 + 4);
  // The last seven bytes are one whole character and the extension, so the cut split nothing.
  EXPECT_EQ(disk.substr(disk.size() - 7), "\xE6\x8A\xA5.txt");
}

}  // namespace
}  // namespace kestrel
