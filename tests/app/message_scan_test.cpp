#include "app/message_scan.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrel {
namespace {

constexpr size_t kNone = std::string_view::npos;

TEST(FindBytes, Table) {
  struct Row {
    const char* name;
    std::string haystack;
    std::string needle;
    bool ignoreCase;
    size_t expected;
  };
  const Row rows[] = {
      {"either case", "abcXYZ", "xyz", true, 3},
      {"exact case", "abcXYZ", "xyz", false, kNone},
      {"a byte that is not a letter anchors the search", "zz-A-Ab", "-ab", true, 4},
      {"candidates that overlap", "aaab", "AAB", true, 1},
      {"the first letter in both cases", "xAbyaB", "ab", true, 1},
      {"at the very end", "abc", "C", true, 2},
      {"longer than the haystack", "ab", "abc", true, kNone},
      {"empty needle", "ab", "", true, 0},
      // Bytes, not characters: a GBK trail byte matches (a hit is confirmed afterwards)
      {"inside a two-byte character", "\x81\x41", "a", true, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(FindBytes(row.haystack, row.needle, row.ignoreCase), row.expected);
  }
}

TEST(BodyNeedsDecoding, Table) {
  struct Row {
    const char* name;
    std::string message;
    bool needed;
  };
  const Row rows[] = {
      {"plain 7-bit text", "Subject: s\r\n\r\nbody\r\n", false},
      {"8-bit text in the system set",
       "Content-Type: text/plain; charset=GB2312\r\n\r\n\xD6\xD0\r\n", false},
      {"7-bit text in a set that keeps ASCII",
       "Content-Type: text/plain; charset=utf-8\r\n\r\nab\r\n", false},
      {"multipart of 7-bit parts",
       "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\nx\r\n--b--\r\n", false},
      {"Base64 part", "Content-Transfer-Encoding: base64\r\n\r\nYQ==\r\n", true},
      {"quoted-printable on a folded line",
       "Content-Transfer-Encoding:\r\n quoted-printable\r\n\r\nx\r\n", true},
      {"HTML", "Content-Type: Text/HTML\r\n\r\n<b>x</b>\r\n", true},
      {"embedded message", "Content-Type: message/rfc822\r\n\r\nSubject: in\r\n\r\nx\r\n", true},
      {"8-bit text in another set", "Content-Type: text/plain; charset=big5\r\n\r\n\xA4\xA4\r\n",
       true},
      {"undeclared 8-bit text", "Subject: s\r\n\r\n\xE4\xB8\xAD\r\n", true},
      {"8-bit text in a multipart",
       "Content-Type: multipart/mixed; boundary=b; charset=gb2312\r\n\r\n\xD6\xD0\r\n", true},
      {"a set whose 7-bit bytes are converted",
       "Content-Type: text/plain; charset=UTF-7\r\n\r\n+AGE-\r\n", true},
      {"HZ spans", "Subject: s\r\n\r\nab~{VP~}\r\n", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(BodyNeedsDecoding(row.message, row.message.find("\r\n\r\n") + 4), row.needed);
  }
}

}  // namespace
}  // namespace kestrel
