#include "bridge/launcher_entry.h"

#include <gtest/gtest.h>

namespace tandemix::bridge {
namespace {

TEST(LauncherEntry, TheBadgeBecomesTheJobsProgressWithoutACount) {
  struct Case {
    std::optional<std::string> badge;
    bool visible;
    double progress;
  };
  const Case cases[] = {
      {std::nullopt, false, 0.0},  // no job: the progress goes away
      {"…", true, 0.0},            // the total is not known yet
      {"0/4", true, 0.0},
      {"3/4", true, 0.75},
      {"4/4", true, 1.0},
      {"7/4", true, 1.0},  // never past the end
      {"1/0", true, 0.0},  // no total: no fraction
      {"18446744073709551615/18446744073709551615", true, 1.0},
      {"1/99999999999999999999", true, 0.0},  // past 64 bits: not a number
      {"-1/4", true, 0.0},
      {"3/4/5", true, 0.0},
      {"/4", true, 0.0},
      {"3 /4", true, 0.0},
  };
  for (const Case& c : cases) {
    const LauncherProgress shown = launcher_progress(c.badge);
    EXPECT_EQ(shown.visible, c.visible) << c.badge.value_or("(none)");
    EXPECT_DOUBLE_EQ(shown.progress, c.progress) << c.badge.value_or("(none)");
  }
}

}  // namespace
}  // namespace tandemix::bridge
