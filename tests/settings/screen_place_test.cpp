/*
 * Checks where a window is put, given its saved place and the screens present now, and where it
 * goes on a first start. A place that can still be reached stays as it is; otherwise it moves onto
 * a screen, and shrinks if it is larger than that screen.
 */
#include "settings/screen_place.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

// Two screens side by side, the right one smaller and lower, as a laptop beside a monitor.
const std::vector<TScreenRect> kScreens = {{0, 0, 1920, 1080}, {1920, 200, 1280, 800}};

TEST(ScreenPlace, APlaceAScreenShowsStaysAndOneNoScreenShowsComesBack) {
  struct Row {
    const char* name;
    TScreenRect place;
    TScreenRect expected;
  };
  // The moves are the smallest that fit: under the bottom edge, y becomes 1080 - 600 = 480; right
  // of both screens, x becomes 1920 + 1280 - 800 = 2400.
  const Row rows[] = {
      {"on the first screen", {100, 100, 800, 600}, {100, 100, 800, 600}},
      {"across both screens", {1500, 300, 800, 600}, {1500, 300, 800, 600}},
      {"partly off the left, the title bar still grabbable", {-700, 50, 800, 600},
       {-700, 50, 800, 600}},
      {"the title bar just above the top", {0, -20, 800, 600}, {0, 0, 800, 600}},
      {"far above, as a window that crept up", {-2, -400, 800, 600}, {0, 0, 800, 600}},
      {"under the bottom edge", {300, 1070, 800, 600}, {300, 480, 800, 600}},
      {"on a screen unplugged to the right", {3500, 300, 800, 600}, {2400, 300, 800, 600}},
      {"above the smaller screen, beside the larger one", {2000, 100, 800, 600},
       {2000, 200, 800, 600}},
      {"larger than the screen it comes back to", {5000, 0, 2000, 1000},
       {1920, 200, 1280, 800}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(KeepOnScreens(row.place, kScreens), row.expected);
  }
  // With no screens there is nothing to fit to, so the place comes back unchanged.
  EXPECT_EQ(KeepOnScreens({-5000, -5000, 10, 10}, {}), (TScreenRect{-5000, -5000, 10, 10}));
}

TEST(ScreenPlace, AFirstStartTakesFourFifthsOfTheWorkAreaCentred) {
  EXPECT_EQ(FirstStartPlace({0, 0, 1280, 800}), (TScreenRect{128, 80, 1024, 640}));
  // The offset of the work area counts: the height is 770 * 4 / 5 = 616, the margin (770 - 616) /
  // 2 = 77, and y is 30 + 77 = 107.
  EXPECT_EQ(FirstStartPlace({1920, 30, 1280, 770}), (TScreenRect{2048, 107, 1024, 616}));
}

}  // namespace
}  // namespace kestrel
