// The window's list order and its incremental search: ASCII case ignored, equal nicknames
// in file order, typing past the end lands on the last entry.

#include "addressbook/entry_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrel {
namespace {

std::vector<TAddressHead> Heads(const std::vector<std::string>& nicknames) {
  std::vector<TAddressHead> heads;
  int32_t id = 0;
  for (const std::string& nickname : nicknames) heads.push_back({id++, 0, nickname, ""});
  return heads;
}

std::vector<std::string> Nicknames(const std::vector<TAddressHead>& heads) {
  std::vector<std::string> names;
  for (const TAddressHead& head : heads) names.push_back(head.Nickname + std::to_string(head.Id));
  return names;
}

TEST(EntryOrderTest, SortsIgnoringCaseAndKeepsFileOrderOfEqualNames) {
  // "\xCD\xF5" is a Chinese name: its lead byte sorts after every ASCII letter.
  std::vector<TAddressHead> heads = Heads({"zhao", "\xCD\xF5", "Wang", "li", "WANG", "_x"});
  SortByNickname(heads);
  EXPECT_EQ(Nicknames(heads), (std::vector<std::string>{"li3", "Wang2", "WANG4", "zhao0", "_x5",
                                                        "\xCD\xF5" "1"}));
  TAddressHead added{9, 0, "wang", ""};
  EXPECT_EQ(InsertPosition(heads, added), 3u);  // after the equal names already there
}

TEST(EntryOrderTest, FirstEntryNotSortingBeforeTheTypedText) {
  std::vector<TAddressHead> heads = Heads({"li", "wang", "wangwu", "zhao"});
  const struct {
    const char* typed;
    size_t expected;
  } rows[] = {{"", 0}, {"L", 0}, {"lz", 1}, {"WANG", 1}, {"wangw", 2}, {"x", 3}, {"zz", 3}};
  for (const auto& row : rows) {
    EXPECT_EQ(FirstNotBefore(heads, row.typed), row.expected) << row.typed;
  }
  EXPECT_EQ(FirstNotBefore({}, "a"), kNoPosition);
}

}  // namespace
}  // namespace kestrel
