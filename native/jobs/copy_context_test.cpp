#include "jobs/copy_context.h"

#include <gtest/gtest.h>

#include <thread>

#include "jobs/copy_test_util.h"
#include "jobs/file_calls.h"
#include "jobs/file_copy.h"
#include "../../tests/support/scratch_dir.h"

namespace tandemix {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The item events of a run on an injected clock: one step per row, in order.
TEST(ReportItemProgress, SendsChangesAtOnceAndRepeatsAtMostEvery125Ms) {
  struct Step {
    const char* fact;
    std::chrono::milliseconds at;
    std::uint64_t done;
    std::uint64_t total;
    bool after_file;  // a file with a progress thread was copied just before
    bool sent;
  };
  const Step steps[] = {
      {"the first event is sent although done is 0", 0ms, 0, 3, false, true},
      {"the same done within 125 ms is dropped", 50ms, 0, 3, false, false},
      {"still within 125 ms of the last one sent", 124ms, 0, 3, false, false},
      {"125 ms after the last one sent it goes", 125ms, 0, 3, false, true},
      {"a changed done goes at once", 130ms, 1, 3, false, true},
      {"a clock that went back sends nothing", 100ms, 1, 3, false, false},
      {"after a file with file events it goes at once", 131ms, 1, 3, true, true},
      {"and the throttle holds again after it", 140ms, 1, 3, false, false},
      {"total is never shown below done", 300ms, 4, 3, false, true},
  };
  copy_test::RecordingSink events;
  CopyRoutes routes;
  Clock::time_point now = Clock::time_point{} + 1h;
  const Clock::time_point start = now;
  CopyContext context("job-1", CancelFlag(), events.sink(), 3, routes, [&] { return now; });
  std::size_t expected = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.fact);
    now = start + step.at;
    context.done = step.done;
    context.total = step.total;
    if (step.after_file) context.last_reported_done = std::numeric_limits<std::uint64_t>::max();
    report_item_progress(context, "/src/a");
    expected += step.sent;
    ASSERT_EQ(events.events().size(), expected);
    if (step.sent) {
      const JobProgress& last = events.events().back();
      EXPECT_EQ(last.done, step.done);
      EXPECT_EQ(last.total, std::max(step.total, step.done));
    }
  }
  // An item event leaves out the transfer percentage and the file progress.
  context.done = 5;
  context.files_done = 2;
  report_item_progress(context, "/src/b");
  EXPECT_EQ(events.texts().back(),
            R"({"jobId":"job-1","done":5,"total":5,"filesDone":2,"indeterminate":false,)"
            R"("current":"/src/b","finished":false,"cancelled":false,"error":null})");
}

// The file layer clears the throttle only after a file that showed a file event: the engine's
// next item event then goes even within 125 ms; after a quick file the 125 ms rule holds, so a
// folder of small files sends a few events a second, not one per file.
TEST(ReportItemProgress, OnlyAFileWithAFileEventLetsTheNextItemEventThrough) {
  struct Case {
    const char* fact;
    bool held;  // the copy is held until its first file event
    std::size_t item_events_after;
  };
  const Case cases[] = {
      {"a quick file leaves the 125 ms rule in force", false, 0},
      {"a file with a file event lets the next one through", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fact);
    testing::ScratchDir scratch;
    const std::string src = scratch / "a";
    copy_test::write_file(src, std::string(c.held ? 1 << 20 : 3, 'a'));
    copy_test::RecordingSink events;
    CopyRoutes routes;
    const Clock::time_point frozen = Clock::now();
    CopyContext context("job-1", CancelFlag(), events.sink(), 1, routes, [&] { return frozen; });
    report_item_progress(context, "");
    copy_test::Hold hold;
    ScopedFileCalls scoped(c.held ? copy_test::calls_held_after(hold, 4096) : system_file_calls());
    Status result = ok_status();
    std::thread copier([&] { result = copy_file_into_place(context, src, scratch / "b", false); });
    if (c.held) {
      ASSERT_TRUE(hold.wait_arrived());
      ASSERT_TRUE(events.wait_for_file_events(1));
      hold.release();
    }
    copier.join();
    ASSERT_TRUE(result.ok());
    const std::size_t before = events.events().size();
    report_item_progress(context, src);
    report_item_progress(context, src);  // the throttle holds again
    EXPECT_EQ(events.events().size() - before, c.item_events_after);
  }
}

}  // namespace
}  // namespace tandemix
