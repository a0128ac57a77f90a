/*
 * Draws numbers from the counter on one thread and then on four at once, and checks that together
 * they form one unbroken run.
 */
#include "platform/file_counter.h"

#include <algorithm>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tandemix {
namespace {

// Runs first in its program: no other test here takes a value.
TEST(FileCounter, StartsAtOneAndNeverRepeatsAcrossThreads) {
  EXPECT_EQ(next_file_counter(), 1u);
  // Each thread fills its own vector, so the counter is the only thing they share. The outer
  // vector keeps its size, which keeps the captured references valid.
  std::vector<std::vector<std::uint64_t>> taken(4);
  std::vector<std::thread> threads;
  for (auto& mine : taken) {
    threads.emplace_back([&mine] {
      for (int i = 0; i < 1000; ++i) mine.push_back(next_file_counter());
    });
  }
  for (auto& t : threads) t.join();
  std::vector<std::uint64_t> all;
  for (auto& mine : taken) all.insert(all.end(), mine.begin(), mine.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  EXPECT_EQ(all.front(), 2u);
  // 4 threads times 1000 values follow the initial 1, giving 2 to 4001; with no duplicates,
  // nothing was skipped.
  EXPECT_EQ(all.back(), 4001u);
}

}  // namespace
}  // namespace tandemix
