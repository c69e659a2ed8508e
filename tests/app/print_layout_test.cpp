#include "app/print_layout.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

using S = TPrintStep;

// A page of 1000 x 2000 and a line height of 20: margins 55, 50, 100 and 100, so the
// foot of the text is at 1900, a rule is 2 thick and 5 below the header.
constexpr int kWidth = 1000, kHeight = 2000, kLine = 20, kFoot = 1900;

// Places lines (0 = empty) and gathers every step.
std::vector<S> Place(TPrintLayout& layout, const std::vector<int>& heights) {
  std::vector<S> steps;
  for (int height : heights) {
    for (const S& step : layout.PlaceLine(height == 0, height)) steps.push_back(step);
  }
  return steps;
}

TEST(PrintLayout, MarginsFollowThePage) {
  TPrintLayout layout(kWidth, kHeight, kLine);
  EXPECT_EQ(layout.Margins().left, 55);
  EXPECT_EQ(layout.Margins().right, 50);
  EXPECT_EQ(layout.Margins().top, 100);
  EXPECT_EQ(layout.Margins().bottom, 100);
  EXPECT_EQ(layout.TextWidth(), 895);
}

TEST(PrintLayout, HeaderRuleAndFooterOfAMessageWithoutBody) {
  TPrintLayout layout(kWidth, kHeight, kLine);
  EXPECT_TRUE(layout.BeginMessage().empty());
  EXPECT_EQ(Place(layout, {kLine, kLine, kLine, kLine, 0}),
            (std::vector<S>{{S::kLine, 100, 20}, {S::kLine, 120, 20}, {S::kLine, 140, 20},
                            {S::kLine, 160, 20}, {S::kRule, 185, 2}}));
  EXPECT_EQ(layout.EndMessage(), (std::vector<S>{{S::kFooter, kFoot + kLine, kLine, 1}}));
  // Only the first empty line draws the rule; a tall wrapped line advances by its height.
  EXPECT_EQ(Place(layout, {0, 60, kLine}),
            (std::vector<S>{{S::kLine, 227, 60}, {S::kLine, 287, 20}}));
}

TEST(PrintLayout, HeaderEndingAtTheFootPutsTheRuleOnTheNextPage) {
  TPrintLayout layout(kWidth, kHeight, kLine);
  layout.BeginMessage();
  Place(layout, {kLine, kLine, kLine, kFoot - 100 - 3 * kLine});
  EXPECT_EQ(Place(layout, {0, kLine}),
            (std::vector<S>{{S::kFooter, kFoot + kLine, kLine, 1},
                            {S::kNewPage},
                            {S::kRule, 105, 2},
                            {S::kLine, 127, 20}}));
  EXPECT_EQ(layout.Page(), 2);
}

TEST(PrintLayout, ALineCrossingTheFootIsPrintedWholeAndEndsThePage) {
  TPrintLayout layout(kWidth, kHeight, kLine);
  layout.BeginMessage();
  Place(layout, {kLine, 0});                                    // y = 147
  EXPECT_EQ(Place(layout, {kFoot - 157}),                       // ends at 1890: still room
            (std::vector<S>{{S::kLine, 147, kFoot - 157}}));
  EXPECT_EQ(Place(layout, {3 * kLine}), (std::vector<S>{{S::kLine, 1890, 60}}));  // crosses
  EXPECT_EQ(Place(layout, {kLine})[1], S{S::kNewPage});
}

TEST(PrintLayout, AMessageEndingAtTheFootGetsNoEmptyPage) {
  TPrintLayout layout(kWidth, kHeight, kLine);
  layout.BeginMessage();
  Place(layout, {kLine, 0, kFoot - 147});
  EXPECT_EQ(layout.EndMessage(), (std::vector<S>{{S::kFooter, kFoot + kLine, kLine, 1}}));
}

TEST(PrintLayout, EachMessageStartsOnANewSheetAtPageOne) {
  TPrintLayout layout(kWidth, kHeight, kLine);
  for (int message = 0; message < 3; ++message) {
    EXPECT_EQ(layout.BeginMessage().size(), message == 0 ? 0u : 1u);
    EXPECT_EQ(layout.Page(), 1);
    EXPECT_EQ(Place(layout, {kLine})[0].y, 100);
    Place(layout, {kFoot, kLine});
    EXPECT_EQ(layout.EndMessage()[0].page, 2);
  }
}

}  // namespace
}  // namespace kestrel
