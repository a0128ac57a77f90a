/*
 * Checks how one line of rclone's log output turns into progress updates and how such updates turn
 * into job events. The first test gives the parser single lines together with the highest
 * percentage seen so far, which the parser raises in place. The second hands ready updates to the
 * emitter and reads back both the recorded events and the file counter in the shared context.
 */
#include "jobs/rclone_stats.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "jobs/copy_routes.h"
#include "jobs/copy_test_util.h"

namespace tandemix {
namespace {

using ::testing::ElementsAre;

RcloneUpdate pct(std::uint8_t p) { return {p, std::nullopt}; }
RcloneUpdate file(std::string name) { return {std::nullopt, std::move(name)}; }

TEST(ParseRcloneStatsLine, PercentagesAndCopiedFiles) {
  struct Case {
    const char* name;
    // Passed by reference, so the same variable is input here and result in highest_after. A line
    // with 100% yields an update of 99 but leaves 100 behind: what is remembered is the number
    // read, not the one shown.
    std::uint8_t highest_before;
    std::string line;
    std::vector<RcloneUpdate> updates;
    std::uint8_t highest_after;
  };
  const Case cases[] = {
      {"42 shows 42", 0, "NOTICE:   102.388 MiB / 314.713 MiB, 42%, 0 B/s, ETA -", {pct(42)}, 42},
      {"100 shows 99", 42, "NOTICE: 1 MiB / 1 MiB, 100%, 0 B/s, ETA 0s", {pct(99)}, 100},
      {"no digits before the last %", 0, "NOTICE: 5% then %", {}, 0},
      {"above 100", 0, "NOTICE: 101%", {}, 0},
      {"a lower number", 50, "NOTICE: 30%", {}, 50},
      {"the same number", 50, "NOTICE: 50%", {}, 50},
      {"copied file", 0, "2026/12/18 01:02:03 INFO  : sub/big file.bin: Copied (new)", {file("sub/big file.bin")}, 0},
      {"multi-thread copy", 0, "INFO  : huge.bin: Multi-thread Copied (new)", {file("huge.bin")}, 0},
      {"two events from one line", 10, "  INFO  : a 20%.txt: Copied (replaced existing)  ", {pct(20), file("a 20%.txt")}, 20},
      {"no name", 0, "INFO  : : Copied (new)", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint8_t highest = c.highest_before;
    EXPECT_EQ(parse_rclone_stats_line(highest, c.line), c.updates);
    EXPECT_EQ(highest, c.highest_after);
  }
}

TEST(EmitRcloneProgress, FilesCountAndShowTheLastPercentage) {
  copy_test::RecordingSink events;
  CopyRoutes routes;
  CopyContext context("job-1", CancelFlag(), events.sink(), 3, routes);
  context.done = 1;
  RcloneProgress progress{context, "/src/folder"};
  emit_rclone_progress(progress, pct(40));
  // This update carries no percentage, so the event has to repeat the 40 that the progress object
  // kept from the call before.
  emit_rclone_progress(progress, file("a.txt"));
  const auto all = events.events();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].transfer_percent, 40);
  EXPECT_EQ(all[0].current, "/src/folder");
  EXPECT_FALSE(all[0].indeterminate);
  EXPECT_EQ(all[0].done, 1u);
  EXPECT_EQ(all[0].total, 3u);
  EXPECT_EQ(all[1].files_done, 1u);
  EXPECT_EQ(all[1].transfer_percent, 40);
  EXPECT_EQ(all[1].current, "a.txt");
  EXPECT_EQ(context.files_done, 1u);
}

}  // namespace
}  // namespace tandemix
