/*
 * Checks the text of a mailbox listing piece by piece: first the date column, then a whole row,
 * then the conversion of mail text that makes control bytes visible. Expected strings are compared
 * in full, so a changed separator, width or mark fails a test.
 */
#include "cli/list_rows.h"

#include <gtest/gtest.h>

#include "cli/console.h"
#include "message/mail_date.h"

namespace kestrel::cli {
namespace {

using namespace std::string_literals;

TEST(ListRowsTest, DatesAreWrittenWithFixedWidths) {
  struct Row {
    const char* name;
    TDateParts parts;
    const char* expected;
  };
  const Row rows[] = {
      {"four-digit year", {2026, 12, 22, 9, 5, 59}, "2026-12-22 09:05"},
      {"two-digit year of the index", {99, 1, 2, 23, 59, 0}, "1999-01-02 23:59"},
      {"first year of the calendar", {1, 3, 1, 0, 0, 0}, "1901-03-01 00:00"},
      {"last year of the calendar", {9999, 12, 31, 0, 0, 0}, "9999-12-31 00:00"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string out;
    AppendListDate(out, EncodeDateTime(row.parts));
    EXPECT_EQ(out, row.expected);
  }
  std::string none;
  // A stored date of 0 means no date and is written as "-".
  AppendListDate(none, 0);
  EXPECT_EQ(none, "-");
}

TEST(ListRowsTest, ARowHoldsTheFieldsWithTheirControlsShown) {
  TMailHead head;
  head.number = -7;
  head.unread = 1;
  head.attachments = 0;
  head.date = EncodeDateTime({2001, 2, 3, 4, 5, 6});
  head.address = "a\tb";
  head.subject = "\x1b[31mred\r\n\x7f";
  std::string out;
  AppendListRow(out, head);
  // An unread mail without attachments gives "N-". The tab inside the address becomes "^I", so it
  // cannot be taken for a column separator.
  EXPECT_EQ(out, "-7\t2001-02-03 04:05\tN-\ta\tb\t^[[31mred^M^J^?\n");
}

TEST(ListRowsTest, MailTextKeepsMultibyteCharactersAndOptionallyLineEnds) {
  // GB18030 "张三" and a four-byte character: no byte of either is a control.
  const std::string chinese = "\xD5\xC5\xC8\xFD\x81\x30\x81\x30";
  std::string out;
  // The s suffix keeps the zero byte; a plain literal would end there.
  AppendMailText(out, chinese + "\x00\x1f"s + "\n");
  EXPECT_EQ(out, chinese + "^@^_^J");
  std::string kept;
  AppendMailText(kept, "one\ntwo\x1b", true);
  EXPECT_EQ(kept, "one\ntwo^[");
}

}  // namespace
}  // namespace kestrel::cli
