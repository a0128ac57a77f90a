#include "webview/window_placement.h"

#include <algorithm>

namespace tandemix::webview {

bool top_edge_on_a_monitor(const Rect& frame, const std::vector<Rect>& monitors) {
  if (frame.width <= 0) return false;
  return std::any_of(monitors.begin(), monitors.end(), [&](const Rect& m) {
    bool row_inside = frame.y >= m.y && frame.y < m.y + m.height;
    bool overlaps = frame.x < m.x + m.width && frame.x + frame.width > m.x;
    return row_inside && overlaps;
  });
}

Point placed_frame_position(const Rect& frame, const std::vector<Rect>& monitors, const Rect& home) {
  if (top_edge_on_a_monitor(frame, monitors)) return {frame.x, frame.y};
  // A frame larger than the area keeps its top left corner (and so its title bar) inside it.
  int x = home.x + std::max(0, (home.width - frame.width) / 2);
  int y = home.y + std::max(0, (home.height - frame.height) / 2);
  return {x, y};
}

}  // namespace tandemix::webview
