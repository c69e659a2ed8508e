// Header texts: in place or in a shared block, each copy keeps its bytes whoever goes first.

#include "store/head_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace kestrel {
namespace {

const std::string kShort = "Li Hua";                                  // kept in place
const std::string kLong = "Re: the weekly report, with the figures";  // in a block

TEST(HeadTextTest, CopiesOutliveThePoolAndEachOther) {
  std::vector<THeadText> kept;
  {
    auto pool = std::make_unique<THeadTextPool>();
    std::vector<THeadText> made(3000);
    for (size_t i = 0; i < made.size(); ++i)
      pool->Make(i % 2 ? kLong : kShort + std::to_string(i), made[i]);
    kept.push_back(made[1]);  // copied while the pool fills
    made[3] = THeadText();    // one gone before the pool is done
    pool.reset();
    kept.push_back(made[2999]);
    kept.push_back(std::move(made[5]));
    made.clear();  // every other owner gone
  }
  EXPECT_EQ(kept[0], kLong);
  EXPECT_EQ(kept[1], kLong);
  EXPECT_EQ(kept[2], kLong);
}

TEST(HeadTextTest, AssignmentCopiesTheTextAlsoFromItself) {
  THeadText a;
  a = kLong;
  a = std::string_view(a).substr(4, 10);  // from its own block, which it gives up
  EXPECT_EQ(a, std::string("the weekly"));
  a = std::string_view(a).substr(4);
  EXPECT_EQ(a, "weekly");
  a = kLong;
  THeadText b = a;
  a = "x";
  EXPECT_EQ(b, kLong);
  EXPECT_TRUE(THeadText().empty());
}

TEST(HeadTextTest, ReadsAsTheTextItHolds) {
  THeadText t;
  t = kLong;
  const std::string s = t;
  EXPECT_EQ(s, kLong);
  EXPECT_EQ(t.size(), kLong.size());
  EXPECT_EQ("[" + t + "]", "[" + kLong + "]");
  std::ostringstream out;
  out << t;
  EXPECT_EQ(out.str(), kLong);
  THeadText same;
  same = kLong;
  EXPECT_EQ(t, same);
}

}  // namespace
}  // namespace kestrel
