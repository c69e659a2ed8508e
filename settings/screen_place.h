#pragma once
// Where a top-level window goes among the screens: a saved place that no screen shows well
// enough any more (a monitor unplugged, a smaller screen, a title bar pushed above the top)
// is brought onto the nearest screen, and a first start takes a share of the screen.
// Rectangles are in the desktop's pixels; a window's is its outer frame's top left with its
// contents' size.

#include <vector>

namespace kestrel {

struct TScreenRect {
  int left = 0, top = 0, width = 0, height = 0;
  int Right() const { return left + width; }
  int Bottom() const { return top + height; }
  bool operator==(const TScreenRect&) const = default;
};

// `place` itself while some screen's work area holds its top edge, where the title bar is,
// over a width that a mouse can grab; otherwise it is moved, and shrunk where it is larger,
// into the work area of the screen nearest to it. No screens: `place` itself.
TScreenRect KeepOnScreens(const TScreenRect& place, const std::vector<TScreenRect>& screens);

// A window that has no saved place yet: four fifths of the work area each way, centred.
TScreenRect FirstStartPlace(const TScreenRect& screen);

}  // namespace kestrel
