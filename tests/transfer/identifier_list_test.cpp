#include "transfer/identifier_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrel {
namespace {

// Identifiers of every length class the pool must keep apart: empty, one length byte, two
// and three (beyond a block of the pool), and enough of them to fill several blocks.
std::vector<std::string> Assorted() {
  std::vector<std::string> all = {"", "a", std::string(127, 'x'), std::string(128, 'y'),
                                  std::string(20000, 'z'), std::string(3 << 20, 'w')};
  for (int i = 0; i < 200000; ++i) all.push_back("uid-" + std::to_string(i));
  all.push_back("AB");
  all.push_back("ab");
  return all;
}

TEST(IdentifierListTest, EveryIdentifierReadsBackAndIsFoundByItsBytesOnly) {
  const std::vector<std::string> plain = Assorted();
  TIdentifierList list(plain);
  ASSERT_EQ(list, plain);
  const TIdentifierIndex index = TIdentifierIndex::OfList(list);
  for (size_t i = 0; i < list.size(); i += 997) {
    ASSERT_EQ(index.Find(plain[i]), list.RefAt(i)) << i;
  }
  EXPECT_TRUE(index.Contains("ab"));
  EXPECT_TRUE(index.Contains(""));
  EXPECT_FALSE(index.Contains("Ab")) << "identifiers are case-sensitive";
  EXPECT_FALSE(index.Contains("uid-200000"));
  EXPECT_FALSE(index.Contains(std::string(3 << 20, 'v')));

  // A copy owns its pool.
  TIdentifierList copy = list;
  list.clear();
  EXPECT_EQ(copy, plain);
}

// An index made for fewer than it gets grows as they come, and still finds each of them.
TEST(IdentifierListTest, AnIndexGrowsPastWhatItExpected) {
  TIdentifierList list;
  for (int i = 0; i < 100000; ++i) list.push_back("uid-" + std::to_string(i));
  TIdentifierIndex index(list, 10);
  for (size_t i = 0; i < list.size(); ++i) index.Insert(list.RefAt(i));
  for (size_t i = 0; i < list.size(); i += 7) ASSERT_EQ(index.Find(list[i]), list.RefAt(i)) << i;
  EXPECT_FALSE(index.Contains("uid-100000"));
  EXPECT_FALSE(TIdentifierIndex(list).Contains("uid-1")) << "an empty index finds nothing";
}

TEST(IdentifierListTest, EraseKeepsTheOrderAndTheBytesOfTheRest) {
  TIdentifierList list = {"one", "two", "one", "three"};
  const TIdentifierList::TRef kept = list.RefAt(3);
  list.EraseIf([](std::string_view uidl) { return uidl == "one"; });
  EXPECT_EQ(list, (std::vector<std::string>{"two", "three"}));
  EXPECT_EQ(list.View(kept), "three");
  std::vector<std::string> plain = list;
  EXPECT_EQ(plain, (std::vector<std::string>{"two", "three"}));
}

}  // namespace
}  // namespace kestrel
