/*
 * Computes window rectangles that the user can reach with the mouse. KeepOnScreens leaves a place
 * alone if GrabbableOn accepts it for one of the screens; otherwise Nearest picks a screen and the
 * place is shrunk and then clamped into it. FirstStartPlace serves windows with nothing saved.
 * Right and bottom edges are exclusive throughout.
 */
#include "settings/screen_place.h"

#include <algorithm>
#include <cstdint>

namespace kestrel {
namespace {

// The part of a title bar that must stay on a screen to be grabbed and dragged back.
constexpr int kGrip = 32;

int Overlap(int from1, int to1, int from2, int to2) {
  return std::max(0, std::min(to1, to2) - std::max(from1, from2));
}

// On a screen ending at 1080 the top edge may lie at 1048 at the lowest. The smaller of kGrip and
// the width lets a window narrower than 32 pass when its full width shows.
bool GrabbableOn(const TScreenRect& place, const TScreenRect& screen) {
  return place.top >= screen.top && place.top <= screen.Bottom() - kGrip &&
         Overlap(place.left, place.Right(), screen.left, screen.Right()) >=
             std::min(kGrip, place.width);
}

// The screen that shows most of `place`; when none shows any, the closest one.
const TScreenRect& Nearest(const TScreenRect& place, const std::vector<TScreenRect>& screens) {
  // Lower is nearer: a shown area counts as negative, so an overlap of 10 by 20 scores -200 and
  // beats a gap of 30 by 40, which scores 2500. The products are 64-bit so that large desktops
  // don't overflow an int.
  const auto distance = [&place](const TScreenRect& s) -> int64_t {
    const int64_t shown = int64_t{Overlap(place.left, place.Right(), s.left, s.Right())} *
                          Overlap(place.top, place.Bottom(), s.top, s.Bottom());
    if (shown > 0) return -shown;
    const int64_t dx = std::max({0, s.left - place.Right(), place.left - s.Right()});
    const int64_t dy = std::max({0, s.top - place.Bottom(), place.top - s.Bottom()});
    return dx * dx + dy * dy;
  };
  // `screens` must not be empty, which KeepOnScreens checks first; on a tie the earlier screen
  // wins.
  return *std::min_element(screens.begin(), screens.end(),
                           [&](const TScreenRect& a, const TScreenRect& b) {
                             return distance(a) < distance(b);
                           });
}

}  // namespace

TScreenRect KeepOnScreens(const TScreenRect& place, const std::vector<TScreenRect>& screens) {
  if (screens.empty()) return place;
  for (const TScreenRect& screen : screens) {
    if (GrabbableOn(place, screen)) return place;
  }
  const TScreenRect& screen = Nearest(place, screens);
  TScreenRect moved;
  moved.width = std::min(place.width, screen.width);
  moved.height = std::min(place.height, screen.height);
  // The size is cut first, as clamp needs an upper bound not below the lower one. A window 800
  // wide at 1900 on a screen from 0 to 1920 moves to 1120.
  moved.left = std::clamp(place.left, screen.left, screen.Right() - moved.width);
  moved.top = std::clamp(place.top, screen.top, screen.Bottom() - moved.height);
  return moved;
}

TScreenRect FirstStartPlace(const TScreenRect& screen) {
  TScreenRect place;
  place.width = screen.width * 4 / 5;
  place.height = screen.height * 4 / 5;
  place.left = screen.left + (screen.width - place.width) / 2;
  place.top = screen.top + (screen.height - place.height) / 2;
  return place;
}

}  // namespace kestrel
