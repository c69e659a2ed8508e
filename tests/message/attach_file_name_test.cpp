#include "message/attach_file_name.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrel {
namespace {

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

}  // namespace
}  // namespace kestrel
