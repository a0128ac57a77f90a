/*
 * Checks the registry through the flag copies it hands out: the tests register flags, cancel or
 * remove by id, then read the copies to see which runs the cancel reached. cancel_job looks the
 * flag up in the map, so it works only while the id is registered, yet a copy keeps its state
 * after the entry, or the whole registry, is gone. The last test makes the same calls from eight
 * threads at once.
 */
#include "core/job_manager.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace tandemix {
namespace {

TEST(JobManager, CancelReachesTheRegisteredRunOnly) {
  JobManager jobs;
  CancelFlag copy = jobs.register_job("job-1");
  CancelFlag other = jobs.register_job("job-2");
  cancel_job(jobs, "job-1");
  EXPECT_TRUE(copy.is_cancelled());
  EXPECT_FALSE(other.is_cancelled());
}

TEST(JobManager, UnknownIdIsIgnored) {
  JobManager jobs;
  CancelFlag flag = jobs.register_job("job-1");
  cancel_job(jobs, "job-9");
  cancel_job(jobs, "");
  EXPECT_FALSE(flag.is_cancelled());
  EXPECT_TRUE(jobs.find_job("job-1"));
  jobs.remove_job("job-9");
  EXPECT_TRUE(jobs.find_job("job-1"));
}

TEST(JobManager, RemovedRunCanNoLongerBeCancelled) {
  JobManager jobs;
  CancelFlag flag = jobs.register_job("job-1");
  jobs.remove_job("job-1");
  cancel_job(jobs, "job-1");
  EXPECT_FALSE(flag.is_cancelled());
  EXPECT_FALSE(jobs.find_job("job-1"));
}

// Two runs under one id: the later replaces the earlier, cancel reaches only the later one, and
// whichever ends first removes the entry.
TEST(JobManager, LaterRegistrationOfTheSameIdReplacesTheEarlier) {
  JobManager jobs;
  CancelFlag first = jobs.register_job("preview-1");
  CancelFlag second = jobs.register_job("preview-1");
  EXPECT_FALSE(first.same_flag(second));
  ASSERT_TRUE(jobs.find_job("preview-1"));
  EXPECT_TRUE(jobs.find_job("preview-1")->same_flag(second));

  cancel_job(jobs, "preview-1");
  EXPECT_FALSE(first.is_cancelled());
  EXPECT_TRUE(second.is_cancelled());

  jobs.remove_job("preview-1");  // the first run ends
  EXPECT_FALSE(jobs.find_job("preview-1"));
}

// A run is cancellable exactly while it lasts, and leaves the registry even when it throws.
TEST(RegisteredRun, IsCancellableWhileItLastsAndLeavesTheRegistryAtItsEnd) {
  JobManager jobs;
  CancelFlag seen;
  try {
    RegisteredRun run(jobs, "copy-1");
    // Shares the run's state, so the cancel made below can still be read after the run is
    // destroyed.
    seen = run.flag();
    ASSERT_TRUE(jobs.find_job("copy-1"));
    cancel_job(jobs, "copy-1");
    EXPECT_TRUE(run.flag().is_cancelled());
    // Unwinding destroys run before the handler is entered, so the look-up after the block already
    // finds the entry gone.
    throw std::runtime_error("the run failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(jobs.find_job("copy-1"));
  EXPECT_TRUE(seen.is_cancelled());
}

TEST(CancelFlag, CopiesShareOneFlagThatOutlivesTheRegistry) {
  CancelFlag kept;
  {
    JobManager jobs;
    // The assignment makes kept share the registered flag's state in place of its own.
    kept = jobs.register_job("job-1");
    cancel_job(jobs, "job-1");
  }
  CancelFlag copy = kept;
  EXPECT_TRUE(copy.is_cancelled());
  EXPECT_TRUE(copy.get()->load());
  EXPECT_TRUE(copy.same_flag(kept));
}

TEST(JobManager, ConcurrentRegistrationsAndCancelsKeepEveryId) {
  JobManager jobs;
  std::vector<std::thread> threads;
  // Sized before the threads start, so each thread writes its own element and the vector never
  // reallocates under them.
  std::vector<CancelFlag> flags(8);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      // Registering one id 200 times keeps replacing its entry while other threads change the same
      // map.
      for (int i = 0; i < 200; ++i) jobs.register_job("tmp-" + std::to_string(t));
      flags[t] = jobs.register_job("job-" + std::to_string(t));
      for (int i = 0; i < 200; ++i) cancel_job(jobs, "tmp-" + std::to_string(t));
      cancel_job(jobs, "job-" + std::to_string(t));
    });
  }
  // Joining first makes the threads' writes to flags visible here, so the reads below need no
  // lock.
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 8; ++t) {
    EXPECT_TRUE(flags[t].is_cancelled()) << t;
    ASSERT_TRUE(jobs.find_job("job-" + std::to_string(t)));
    EXPECT_TRUE(jobs.find_job("job-" + std::to_string(t))->same_flag(flags[t]));
  }
}

}  // namespace
}  // namespace tandemix
