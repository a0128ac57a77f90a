/*
 * Draws the default window icon into a zeroed RGBA buffer by painting solid rectangles. Later
 * rectangles overwrite earlier ones, so the tile has to come before the panes and the bar.
 */
#include "config/app_context.h"

namespace tandemix::config {
namespace {

struct Rgba {
  std::uint8_t r, g, b, a;
};

// x1 and y1 are exclusive. Nothing is clipped, so callers must stay inside the icon.
void fill(Icon& icon, int x0, int y0, int x1, int y1, Rgba c) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      auto* px = &icon.rgba[static_cast<std::size_t>((y * icon.width + x) * 4)];
      px[0] = c.r, px[1] = c.g, px[2] = c.b, px[3] = c.a;
    }
}

}  // namespace

// A blue tile with rounded corners holding two white panes side by side.
Icon default_window_icon() {
  Icon icon;
  icon.width = 32;
  icon.height = 32;
  icon.rgba.assign(32 * 32 * 4, 0);  // transparent
  const Rgba tile{0x2b, 0x5d, 0xaa, 0xff};
  // Two overlapping rectangles cover columns and rows 1 to 30 except the four corner pixels, which
  // stay transparent and round the tile.
  fill(icon, 2, 1, 30, 31, tile);
  fill(icon, 1, 2, 31, 30, tile);
  const Rgba pane{0xf4, 0xf6, 0xfa, 0xff};
  fill(icon, 5, 8, 15, 27, pane);
  fill(icon, 17, 8, 27, 27, pane);
  const Rgba bar{0x9c, 0xb8, 0xe0, 0xff};
  fill(icon, 5, 5, 27, 7, bar);
  return icon;
}

}  // namespace tandemix::config
