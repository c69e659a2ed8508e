/*
 * Checks that writing a whole list to a file gives the same bytes as appending its rows one by one
 * with AppendListRow.
 */
#include "cli/list_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cli/list_rows.h"
#include "message/mail_date.h"

namespace kestrel::cli {
namespace {

// What WriteListRows wrote to a temporary file.
std::string Written(const THeadList& heads, const TTerminal& terminal) {
  std::FILE* file = std::tmpfile();
  EXPECT_NE(file, nullptr);
  WriteListRows(heads, terminal, file);
  // The position after writing serves as the length, so it must be read before the rewind; an
  // empty list gives 0, and the fread check still holds.
  std::string text(static_cast<size_t>(std::ftell(file)), '\0');
  std::rewind(file);
  EXPECT_EQ(std::fread(text.data(), 1, text.size(), file), text.size());
  std::fclose(file);
  return text;
}

TEST(ListWriterTest, RowsMadeOnSeveralThreadsComeOutInListOrder) {
  // Enough heads for several slices and a short last one; each row its own.
  TTerminal terminal;
  for (size_t count : {size_t{0}, size_t{1}, size_t{3 * 4096 + 17}}) {
    SCOPED_TRACE(count);
    THeadList heads(count);
    std::string expected;
    for (size_t i = 0; i < count; ++i) {
      // Dates repeat every 60 rows, so the number is what keeps rows distinct: i = 0 and i = 60
      // both get January 2000, but numbers 1 and 61.
      heads[i].number = static_cast<int32_t>(i + 1);
      heads[i].date = EncodeDateTime(
          {2000 + static_cast<int>(i % 30), 1 + static_cast<int>(i % 12), 1, 0, 0, 0});
      heads[i].address = i % 2 ? "\xD5\xC5\xC8\xFD" : "sender " + std::to_string(i);
      heads[i].subject = "subject\x1b " + std::to_string(i);
      AppendListRow(expected, heads[i], terminal);
    }
    EXPECT_EQ(Written(heads, terminal), expected);
  }
}

}  // namespace
}  // namespace kestrel::cli
