#include "jobs/compare_walk.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "jobs/compare_reads.h"
#include "jobs/compare_test_support.h"
#include "jobs/compare_trees.h"
#include "jobs/sync_cancel.h"

namespace tandemix {
namespace {

using namespace compare_test;
namespace fs = std::filesystem;

// The seam's state: faults for one folder, a cancel at the n-th read.
struct Reads {
  std::string failing_folder;
  int failures = 0;
  std::vector<long> waits;
  CancelFlag* flag = nullptr;
  int cancel_at = 0;      // the read during which the flag is set; 0: never
  int count = 0;          // reads so far (folders opened and metadata read)
  int after_cancel = 0;   // reads after the flag was set
};
Reads g_reads;

void count_read() {
  ++g_reads.count;
  if (g_reads.flag && g_reads.flag->is_cancelled()) ++g_reads.after_cancel;
  if (g_reads.flag && g_reads.count == g_reads.cancel_at) g_reads.flag->cancel();
}

int seam_open_dir(const char* path) {
  count_read();
  if (path == g_reads.failing_folder && g_reads.failures > 0) {
    --g_reads.failures;
    errno = EAGAIN;
    return -1;
  }
  return system_compare_read_calls().open_dir(path);
}

int seam_lstat(const char* path, struct stat* out) {
  count_read();
  return system_compare_read_calls().lstat(path, out);
}

void seam_sleep(std::chrono::milliseconds wait) { g_reads.waits.push_back(static_cast<long>(wait.count())); }

// Both walks, through compare_trees, with their folder and metadata reads counted and faulted.
class CompareWalkTest : public CompareTreesTest {
 protected:
  void SetUp() override {
    CompareTreesTest::SetUp();
    g_reads = Reads{};
  }
  ScopedCompareReadCalls seam_{CompareReadCalls{seam_open_dir, seam_lstat, seam_sleep}};
};

TEST_F(CompareWalkTest, AFolderReadSurvivesThreePassingFaultsButNotFour) {
  make_file(src_ + "/sub/f", 2);
  fs::create_directories(dst_ + "/sub");
  make_file(dst_ + "/sub/extra", 3);
  struct Case {
    std::string folder;
    int failures;
    std::string want;
  };
  const Case cases[] = {
      {src_ + "/sub", 3, "copy sub/f 2|delete sub/extra 3|"},
      {src_ + "/sub", 4, "Quelle lesen fehlgeschlagen: Resource temporarily unavailable (os error 11)"},
      {dst_ + "/sub", 3, "copy sub/f 2|delete sub/extra 3|"},
      {dst_ + "/sub", 4, "Ziel lesen fehlgeschlagen: Resource temporarily unavailable (os error 11)"},
  };
  for (const Case& c : cases) {
    g_reads = Reads{};
    g_reads.failing_folder = c.folder;
    g_reads.failures = c.failures;
    CompareOptions o = options();
    o.delete_extra = true;
    const auto result = compare_trees(o);
    std::string got;
    if (result.ok()) {
      for (const std::string& line : lines(result.value())) got += line + "|";
    } else {
      got = result.error().text();
    }
    EXPECT_EQ(got, c.want) << c.folder << " " << c.failures;
    EXPECT_EQ(g_reads.waits, (std::vector<long>{300, 600, 900})) << c.folder << " " << c.failures;
  }
}

TEST_F(CompareWalkTest, ACancelEndsTheWalkWithinOneEntry) {
  for (int i = 0; i < 20; ++i) {
    make_file(src_ + "/d" + std::to_string(i % 3) + "/f" + std::to_string(i));
    make_file(dst_ + "/d" + std::to_string(i % 3) + "/f" + std::to_string(i), 2);
    make_file(dst_ + "/d" + std::to_string(i % 3) + "/extra" + std::to_string(i));
  }
  CompareOptions o = options();
  o.delete_extra = true;
  ASSERT_TRUE(compare_trees(o).ok());
  const int reads = g_reads.count;
  ASSERT_GT(reads, 60);
  // Cancels at the first read, within the source walk, within the deletions and at the last
  // read but one (a cancel during the last read finds the work done).
  for (int cancel_at : {1, 2, reads / 3, reads / 2, reads * 3 / 4, reads - 1}) {
    CancelFlag flag;
    SyncCancelSlot slot(flag);
    g_reads = Reads{};
    g_reads.flag = &flag;
    g_reads.cancel_at = cancel_at;
    const auto result = compare_trees(o);
    ASSERT_FALSE(result.ok()) << "cancelled at read " << cancel_at << " of " << reads;
    EXPECT_NE(result.error().text().find("Synchronisationsvorschau abgebrochen"), std::string::npos)
        << result.error().text();
    EXPECT_EQ(result.error().kind, IoErrorKind::Interrupted);
    // At most the one read that belongs to the same step (the source folder beside a target folder).
    EXPECT_LE(g_reads.after_cancel, 1) << "cancelled at read " << cancel_at << " of " << reads;
  }
}

}  // namespace
}  // namespace tandemix
