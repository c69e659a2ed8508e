/*
 * Checks the text table against known entries, and the filling of %d and %s in its patterns. The
 * table gives its texts in the system encoding, so lookups are converted to UTF-8 before they are
 * compared, while one test compares the raw bytes. Formatting is tried first on patterns written
 * here and then on table texts, where looking up and filling are one call.
 */
#include "resources/text_ids.h"
#include "resources/text_table.h"

#include <gtest/gtest.h>

#include "text/charset.h"

namespace kestrel {
namespace {

std::string Utf8(uint32_t number) { return charset::FromSystem(LoadText(number), "UTF-8"); }

TEST(TextTable, LooksTextsUpByNumber) {
  struct Row {
    uint32_t number;
    const char* utf8;
  };
  const Row rows[] = {
      // The first, a menu text and the last program text.
      {500, "邮箱名"},
      {1000, "&F 文件"},
      {1833, "接收网络数据失败"},
      // Texts that hold plain quotation marks around their placeholder.
      {644, "\"%s\" 不是一个有效的Internet邮件地址"},
      {841, "将原邮箱名\"%s\"改为："},
      {1805, "将地址簿 \"%s\" 更名为："},
      // Numbers stored as text.
      {921, "10"},
      {922, "9"},
      {924, "9"},
      {930, "1"},
      // The message box's own texts.
      {61551, "警告"},
      {61565, "全部(&A)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.number);
    EXPECT_EQ(Utf8(row.number), row.utf8);
  }
}

TEST(TextTable, HoldsTheSystemBytes) {
  EXPECT_EQ(LoadText(text::kInbox), "\xCA\xD5\xBC\xFE\xCF\xE4");  // 收件箱 in GB2312
}

TEST(TextTable, UnassignedNumbersAreEmpty) {
  // 499 lies just below the first text, 1834 just above the last program text, and 529 is a gap
  // between them. A number without a text gives an empty string and raises nothing.
  for (uint32_t number : {0u, 499u, 529u, 1834u, 10001u, 61560u, 65535u}) {
    SCOPED_TRACE(number);
    EXPECT_TRUE(LoadText(number).empty());
  }
}

TEST(FormatText, FillsPlaceholdersInOrder) {
  struct Row {
    const char* name;
    std::string pattern;
    std::vector<TTextArg> args;
    std::string expected;
  };
  // 4000000000 does not fit in 32 bits, so that row fails if an integer is narrowed on its way
  // into the text.
  const Row rows[] = {
      {"integers and texts", "%d of %s", {int64_t{3}, std::string_view("in")}, "3 of in"},
      {"negative and large", "%d/%d", {int64_t{-1}, int64_t{4000000000}}, "-1/4000000000"},
      {"an argument's own % is copied",
       "[%s] %d",
       {std::string_view("100%d%s"), int64_t{7}},
       "[100%d%s] 7"},
      {"other % sequences stay", "%% %x %", {int64_t{1}}, "%% %x %"},
      {"missing arguments leave placeholders", "%d and %s", {int64_t{2}}, "2 and %s"},
      {"a text for %d leaves it", "%d", {std::string_view("x")}, "%d"},
      {"surplus arguments are ignored", "none", {int64_t{1}}, "none"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string out;
    // The arguments go in as a braced list, so the vector is unpacked by hand, one case per count.
    // A row with three arguments needs a case of its own; without it out stays empty.
    switch (row.args.size()) {
      case 1: out = FormatText(row.pattern, {row.args[0]}); break;
      case 2: out = FormatText(row.pattern, {row.args[0], row.args[1]}); break;
    }
    EXPECT_EQ(out, row.expected);
  }
}

TEST(FormatText, FormatsATableText) {
  EXPECT_EQ(charset::FromSystem(LoadFormat(text::kProgressAllLeft, {10, 4}), "UTF-8"),
            "共 10 封，还剩 4 封");
  const std::string name = "\xD6\xD0";  // a GB2312 character
  EXPECT_EQ(LoadFormat(text::kErrorMailboxNameAlreadyExists, {name}),
            FormatText(LoadText(text::kErrorMailboxNameAlreadyExists), {name}));
}

}  // namespace
}  // namespace kestrel
