#include "jobs/progress_thread.h"

#include <dirent.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>

#include "jobs/copy_test_util.h"
#include "jobs/file_calls.h"
#include "jobs/file_copy.h"
#include "../../tests/support/scratch_dir.h"

namespace tandemix {
namespace {

using copy_test::read_file;
using copy_test::write_file;

// The names of this process's threads.
std::vector<std::string> thread_names() {
  std::vector<std::string> names;
  DIR* tasks = opendir("/proc/self/task");
  while (const dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    std::string name;
    std::getline(std::ifstream(std::string("/proc/self/task/") + entry->d_name + "/comm"), name);
    names.push_back(name);
  }
  closedir(tasks);
  return names;
}

TEST(FileProgress, ACopyShorterThanHalfASecondSendsNoFileEvent) {
  testing::ScratchDir scratch;
  write_file(scratch / "a", std::string(5000, 'a'));
  copy_test::ContextFixture fixture;
  ASSERT_TRUE(copy_file_into_place(fixture.context, scratch / "a", scratch / "b", false).ok());
  EXPECT_TRUE(fixture.events.file_events().empty());
}

// A copy held in the middle of its file: events every 500 ms from the run's named thread, with
// the bytes so far and never more than the size read at the start, even while the source grows;
// none once the file is done.
TEST(FileProgress, AHeldCopyTicksWithinTheSourceSizeUntilItStops) {
  testing::ScratchDir scratch;
  const std::string src = scratch / "big", dst = scratch / "copy";
  const std::size_t size = 3 << 20;
  write_file(src, std::string(size, 'x'));
  copy_test::Hold hold;
  ScopedFileCalls scoped(copy_test::calls_held_after(hold, 4096));
  copy_test::ContextFixture fixture;
  fixture.context.done = 1;
  fixture.context.total = 4;
  fixture.context.files_done = 9;
  Status result = ok_status();
  std::thread copier([&] { result = copy_file_into_place(fixture.context, src, dst, false); });
  ASSERT_TRUE(hold.wait_arrived());
  ASSERT_TRUE(fixture.events.wait_for_file_events(1));
  const auto names = thread_names();
  EXPECT_EQ(std::count(names.begin(), names.end(), "tandemix-copy-p"), 1);
  {
    std::ofstream grow(src, std::ios::binary | std::ios::app);
    grow << std::string(size, 'y');
  }
  ASSERT_TRUE(fixture.events.wait_for_file_events(3));
  hold.release();
  copier.join();
  ASSERT_TRUE(result.ok());
  const auto ticks = fixture.events.file_events();
  std::uint64_t last_elapsed = 0, nth = 0;
  for (const JobProgress& tick : ticks) {
    EXPECT_EQ(tick.job_id, "job-t");
    EXPECT_EQ(tick.current, src);
    EXPECT_EQ(tick.done, 1u);
    EXPECT_EQ(tick.total, 4u);
    EXPECT_EQ(tick.files_done, 9u);
    EXPECT_FALSE(tick.finished);
    const FileProgress& file = *tick.file_progress;
    EXPECT_EQ(file.bytes_total, size);
    ASSERT_TRUE(file.bytes_done.has_value());
    EXPECT_EQ(*file.bytes_done, 4096u);  // what the held copy wrote: counted and measured alike
    // The n-th event is due 500 ms times n after the file began, never before.
    EXPECT_GE(file.elapsed_ms, 500 * ++nth);
    EXPECT_GT(file.elapsed_ms, last_elapsed);
    last_elapsed = file.elapsed_ms;
  }
  EXPECT_EQ(read_file(dst), read_file(src));  // the copy read on to the grown end
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  EXPECT_EQ(fixture.events.file_events().size(), ticks.size()) << "no event after the file";
}

// As for an upload: no bytes, and the size read from the source itself at the first event.
TEST(FileProgress, AnUnmeasurableCopyReportsItsSizeAndTimeOnly) {
  testing::ScratchDir scratch;
  write_file(scratch / "upload", std::string(1234, 'u'));
  copy_test::RecordingSink events;
  FileProgressThread thread(events.sink());
  JobProgress event;
  event.job_id = "job-w";
  event.current = scratch / "upload";
  thread.arm(std::make_shared<FileProgressState>(), event, false);
  ASSERT_TRUE(events.wait_for_file_events(1));
  thread.disarm();
  const FileProgress file = *events.file_events().front().file_progress;
  EXPECT_FALSE(file.bytes_done.has_value());
  EXPECT_EQ(file.bytes_total, 1234u);
  EXPECT_EQ(events.texts().front().find("bytesDone"), std::string::npos);
}

}  // namespace
}  // namespace tandemix
