/*
 * Checks the placement geometry against a fixed layout of two monitors. A table of requested
 * frames runs through placed_frame_position, and two direct tests pin the edge rules of
 * top_edge_on_a_monitor that decide between keeping and centring.
 */
#include "webview/window_placement.h"

#include <gtest/gtest.h>

namespace tandemix::webview {
namespace {

// Two monitors side by side, the right one lower and smaller; the left one is home.
const std::vector<Rect> kMonitors = {{0, 0, 1920, 1200}, {1920, 300, 1280, 720}};
const Rect kHome = {0, 0, 1920, 1200};

struct Case {
  // Printed when an expectation fails, to tell the table rows apart.
  const char* fact;
  Rect frame;
  Point expected;
};

class PlacedFramePosition : public ::testing::TestWithParam<Case> {};

TEST_P(PlacedFramePosition, KeepsAReachableTitleBarElseCentres) {
  const Case& c = GetParam();
  Point p = placed_frame_position(c.frame, kMonitors, kHome);
  EXPECT_EQ(p.x, c.expected.x) << c.fact;
  EXPECT_EQ(p.y, c.expected.y) << c.fact;
}

// Centring a 1000x700 frame in home gives (1920 - 1000) / 2 = 460 and (1200 - 700) / 2 = 250. For
// 2500x1500 both differences are negative and clamp to 0. The right monitor ends at x = 3200, so a
// frame at 3500 misses it.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlacedFramePosition,
    ::testing::Values(
        Case{"on the first monitor it stays", {40, 50, 1000, 700}, {40, 50}},
        Case{"on the second monitor it stays", {2000, 400, 800, 600}, {2000, 400}},
        Case{"partly off the left edge with the title bar still on screen it stays", {-900, 50, 1000, 700}, {-900, 50}},
        Case{"bottom part off screen with the top on screen it stays", {100, 1100, 1000, 700}, {100, 1100}},
        Case{"above every monitor it is centred", {40, -30, 1000, 700}, {460, 250}},
        Case{"below every monitor it is centred", {40, 1200, 1000, 700}, {460, 250}},
        Case{"wholly left of every monitor it is centred", {-1000, 50, 1000, 700}, {460, 250}},
        Case{"in the gap above the lower second monitor it is centred", {2000, 100, 800, 600}, {560, 300}},
        Case{"on a monitor that is gone it is centred", {3500, 400, 800, 600}, {560, 300}},
        Case{"larger than home it keeps its corner inside home", {5000, 5000, 2500, 1500}, {0, 0}}));

TEST(TopEdgeOnAMonitor, NoMonitorsMeansNowhere) {
  EXPECT_FALSE(top_edge_on_a_monitor({0, 0, 100, 100}, {}));
}

// Bounds are half open: x = 1919 still overlaps, 1920 does not, and a frame from -10 with width 10
// ends at 0 without touching the monitor.
TEST(TopEdgeOnAMonitor, TheLastRowAndColumnOfAMonitorCount) {
  EXPECT_TRUE(top_edge_on_a_monitor({1919, 1199, 10, 10}, {{0, 0, 1920, 1200}}));
  EXPECT_FALSE(top_edge_on_a_monitor({1920, 0, 10, 10}, {{0, 0, 1920, 1200}}));
  EXPECT_FALSE(top_edge_on_a_monitor({-10, 0, 10, 10}, {{0, 0, 1920, 1200}}));
}

}  // namespace
}  // namespace tandemix::webview
