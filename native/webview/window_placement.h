#pragma once
// Where a window goes when the page asks for a position: pure geometry, in logical pixels.

#include <vector>

namespace tandemix::webview {

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

struct Point {
  int x = 0, y = 0;
};

// True when some part of the frame's top edge (its title bar's upper line) lies on a monitor.
bool top_edge_on_a_monitor(const Rect& frame, const std::vector<Rect>& monitors);

// The frame position for a request of (frame.x, frame.y): unchanged while its top edge is on a
// monitor, else the frame centred in `home` (kept inside it when larger), as at a first start.
Point placed_frame_position(const Rect& frame, const std::vector<Rect>& monitors, const Rect& home);

}  // namespace tandemix::webview
