/*
 * Checks that a folder watch refuses to start on unsuitable paths, and that destroying a running
 * watch stops its thread promptly without delivering the pending batch.
 */
#include "platform/folder_watch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../../tests/support/temp_folder.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Gives each test a temporary folder of its own. root_ is initialised from folder_, so it must
// stay declared after it.
class FolderWatchTest : public ::testing::Test {
 protected:
  test_support::TempFolder folder_;
  const std::string root_ = folder_.path();
};

TEST_F(FolderWatchTest, StartFailsWithTheSystemErrorForNonFolders) {
  std::ofstream(root_ + "/file") << "x";
  // Cut at its NUL, the last path would be /tmp, which could be watched; EINVAL shows that it is
  // refused instead.
  const std::pair<std::string, int> cases[] = {
      {root_ + "/missing", ENOENT}, {root_ + "/file", ENOTDIR}, {std::string("/tmp\0x", 6), EINVAL}};
  for (const auto& [path, err] : cases) {
    auto watch = FolderWatch::start(path, 250ms, [] {});
    ASSERT_FALSE(watch.ok()) << path;
    EXPECT_EQ(watch.error().code, err) << path;
  }
}

TEST_F(FolderWatchTest, DroppingTheWatchEndsItBeforeAPendingBatchIsDue) {
  // Declared before the watch so that it outlives the watch thread, which would increment it.
  std::atomic<int> batches{0};
  auto watch = FolderWatch::start(root_, 2000ms, [&] { ++batches; });
  ASSERT_TRUE(watch.ok());
  std::ofstream(root_ + "/new") << "x";
  std::this_thread::sleep_for(100ms);  // the change is read, its batch not yet due
  const auto before = std::chrono::steady_clock::now();
  // The destructor wakes the thread and joins it, so the count is final afterwards. Waiting for
  // the batch would take about 1900 ms more, well over the 1000 ms allowed.
  watch.value().reset();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1000ms);
  EXPECT_EQ(batches.load(), 0);
}

}  // namespace
}  // namespace tandemix
