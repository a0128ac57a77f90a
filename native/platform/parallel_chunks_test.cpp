/*
 * Runs the splitter over sizes around its thresholds, counting visits per index and collecting the
 * ids of the threads that worked.
 */
#include "platform/parallel_chunks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace tandemix {
namespace {

// Every index is visited exactly once, in ranges that tile [0, count), whatever the split.
TEST(ParallelChunks, EveryIndexExactlyOnce) {
  const struct {
    std::size_t count, threads, min_per_thread;
    // The smaller of count / min_per_thread and the thread limit, but at least 1: 7 items with a
    // minimum of 1 and 16 threads allow 7.
    std::size_t most_threads;  // the threads that may have worked
  } cases[] = {{0, 4, 10, 1}, {1, 4, 10, 1}, {19, 4, 10, 1}, {20, 4, 10, 2}, {1000, 4, 10, 4},
               {1001, 3, 1, 3},  {7, 16, 1, 7},  {100, 0, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " items, " << c.threads << " threads, " << c.min_per_thread);
    std::vector<std::atomic<int>> seen(c.count);
    std::mutex mu;
    std::set<std::thread::id> workers;
    for_each_chunk(c.count, c.threads, c.min_per_thread, [&](std::size_t begin, std::size_t end) {
      // Also demands that a count of 0 makes no call, since its range would be empty.
      ASSERT_LT(begin, end);
      ASSERT_LE(end, c.count);
      for (std::size_t i = begin; i < end; ++i) ++seen[i];
      std::lock_guard<std::mutex> lock(mu);
      workers.insert(std::this_thread::get_id());
    });
    for (std::size_t i = 0; i < c.count; ++i) EXPECT_EQ(seen[i], 1) << "index " << i;
    // An upper bound, because ranges whose thread cannot start fall to the caller.
    EXPECT_LE(workers.size(), c.most_threads);
  }
}

}  // namespace
}  // namespace tandemix
