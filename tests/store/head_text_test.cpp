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

// Beyond one large page, so that the last page is sealed partly filled and its unused tail
// given back: every text, the last ones next to the tail too, keeps its bytes.
TEST(HeadTextTest, TextsOfAPoolLargerThanALargePageKeepTheirBytes) {
  std::vector<std::string> texts;
  for (size_t i = 0, bytes = 0; bytes < 5 * (size_t{1} << 20) / 2; ++i) {
    texts.push_back(std::string(13 + i % 116, static_cast<char>('a' + i % 26)) + std::to_string(i));
    bytes += texts.back().size();
  }
  std::vector<THeadText> made(texts.size());
  {
    THeadTextPool pool(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) pool.Make(texts[i], made[i]);
  }
  for (size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(made[i], texts[i]) << i;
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
