/*
 * Exercises the retrying reads without a faulty network or real waiting: the replaced calls fail a
 * set number of times with a chosen errno, then pass on to the system, and waits are only
 * recorded. The calls are plain function pointers, so they share their state with the tests
 * through one global. Tries and waits add up across reads until a test sets that state afresh.
 */
#include "jobs/compare_reads.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "jobs/sync_cancel.h"
#include "../../tests/support/scratch_dir.h"

namespace tandemix {
namespace {

using std::chrono::milliseconds;

// The seam's state: how many tries fail with which errno, and the waits asked for.
struct Faults {
  Faults(int failures = 0, int err = 0) : failures(failures), err(err) {}
  int failures;
  int err;
  int tries = 0;
  std::vector<long> waits;
  // When set, the recorded wait raises this flag, which places a cancel exactly between two tries.
  CancelFlag* cancel_in_wait = nullptr;
};
Faults g_faults;

// Each try uses up one planned failure before the real call takes over: with failures = 2 the
// third try reaches the system.
int failing_open_dir(const char* path) {
  ++g_faults.tries;
  if (g_faults.failures > 0) {
    --g_faults.failures;
    errno = g_faults.err;
    return -1;
  }
  return system_compare_read_calls().open_dir(path);
}

int failing_lstat(const char* path, struct stat* out) {
  ++g_faults.tries;
  if (g_faults.failures > 0) {
    --g_faults.failures;
    errno = g_faults.err;
    return -1;
  }
  return system_compare_read_calls().lstat(path, out);
}

void recorded_sleep(milliseconds wait) {
  g_faults.waits.push_back(static_cast<long>(wait.count()));
  if (g_faults.cancel_in_wait) g_faults.cancel_in_wait->cancel();
}

class CompareReads : public ::testing::Test {
 protected:
  void SetUp() override {
    g_faults = Faults{};
    std::ofstream(scratch_ / "file") << "x";
  }
  testing::ScratchDir scratch_;
  // Installed before SetUp runs and, being declared last, removed before the scratch folder is.
  ScopedCompareReadCalls seam_{CompareReadCalls{failing_open_dir, failing_lstat, recorded_sleep}};
};

TEST_F(CompareReads, TransientErrorsAreTriedAgainThreeTimesAfterGrowingWaits) {
  struct Case {
    const char* what;
    int failures;
    int err;
    bool ok;
    int tries;
    std::vector<long> waits;
  };
  // Tries are one more than waits: three failures use up 300, 600 and 900 ms and the fourth try
  // succeeds, while a fourth failure finds no wait left and is returned.
  const Case cases[] = {
      {"three passing faults", 3, EAGAIN, true, 4, {300, 600, 900}},
      {"a fourth one", 4, EAGAIN, false, 4, {300, 600, 900}},
      {"a timeout once", 1, ETIMEDOUT, true, 2, {300}},
      {"a lost connection", 2, ECONNRESET, true, 3, {300, 600}},
      {"a refusal is final", 1, EACCES, false, 1, {}},
      {"EDEADLK (another system's EAGAIN number) is final", 1, EDEADLK, false, 1, {}},
  };
  for (const Case& c : cases) {
    g_faults = Faults(c.failures, c.err);
    const auto entries = read_dir_retrying(scratch_.path());
    EXPECT_EQ(entries.ok(), c.ok) << c.what;
    if (entries.ok()) {
      // The folder holds just "file", so a size of 1 also shows that "." and ".." are left out.
      ASSERT_EQ(entries.value().size(), 1u) << c.what;
      EXPECT_EQ(entries.value()[0].name, "file");
    } else {
      EXPECT_EQ(entries.error().code, c.err) << c.what;
    }
    EXPECT_EQ(g_faults.tries, c.tries) << c.what;
    EXPECT_EQ(g_faults.waits, c.waits) << c.what;

    // Without a fresh state the waits of the folder read would be counted again for the metadata
    // read.
    g_faults = Faults(c.failures, c.err);
    const auto meta = lstat_retrying(scratch_ / "file");
    EXPECT_EQ(meta.ok(), c.ok) << c.what << " (metadata)";
    EXPECT_EQ(g_faults.waits, c.waits) << c.what << " (metadata)";
  }
}

TEST_F(CompareReads, NotFoundIsAnsweredAtOnce) {
  g_faults = Faults();
  const auto meta = lstat_retrying(scratch_ / "missing");
  ASSERT_FALSE(meta.ok());
  EXPECT_EQ(meta.error().kind, IoErrorKind::NotFound);
  // Checked before the folder read, which adds a try of its own.
  EXPECT_EQ(g_faults.tries, 1);
  const auto entries = read_dir_retrying(scratch_ / "missing");
  ASSERT_FALSE(entries.ok());
  EXPECT_EQ(entries.error().text(), "No such file or directory (os error 2)");
  // Covers both reads, since the waits were not cleared between them.
  EXPECT_TRUE(g_faults.waits.empty());
}

TEST_F(CompareReads, ACancelDuringTheWaitEndsTheFolderReadBeforeTheNextTry) {
  CancelFlag flag;
  SyncCancelSlot slot(flag);
  // Two failures are planned, so without the cancel a second try would follow; the count of 1
  // shows that the check comes before the next open.
  g_faults = Faults(2, EAGAIN);
  g_faults.cancel_in_wait = &flag;
  const auto entries = read_dir_retrying(scratch_.path());
  ASSERT_FALSE(entries.ok());
  EXPECT_EQ(entries.error().kind, IoErrorKind::Interrupted);
  EXPECT_EQ(entries.error().text(), "Synchronisationsvorschau abgebrochen");
  EXPECT_EQ(g_faults.tries, 1);
}

}  // namespace
}  // namespace tandemix
