/*
 * Runs the pool with real threads and checks when it adds, reuses and retires them, what becomes
 * of exceptions, and that destruction drains the queue. Tasks signal through latches and promises,
 * and the waits for results mostly carry a 20 s limit, so that a slow machine does not fail a
 * test.
 */
#include "platform/blocking_pool.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tandemix {
namespace {

using namespace std::chrono_literals;

// Waits (generously) for a condition that other threads make true; false if it never does.
template <class Pred>
bool eventually(Pred pred) {
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (pred()) return true;
    std::this_thread::sleep_for(5ms);
  }
  // One last look, in case the condition came true during the final sleep.
  return pred();
}

TEST(BlockingPool, BlockedTasksBeyondCoreCountDoNotHoldBackANewOne) {
  BlockingPool pool;
  // hardware_concurrency() may return 0 when the count is unknown; the 4 still leaves some blocked
  // tasks. With 8 cores this gives 20.
  const unsigned blocked = std::thread::hardware_concurrency() * 2 + 4;
  std::latch release(1);
  std::latch all_started(blocked);
  for (unsigned i = 0; i < blocked; ++i) {
    pool.submit([&] {
      all_started.count_down();
      release.wait();
    });
  }
  all_started.wait();  // every blocked task holds its own thread
  std::promise<void> ran;
  pool.submit([&] { ran.set_value(); });
  // EXPECT and not ASSERT: an early return would skip the release below, and the pool's destructor
  // would then wait forever for the blocked threads.
  EXPECT_EQ(ran.get_future().wait_for(20s), std::future_status::ready);
  release.count_down();
}

TEST(BlockingPool, ThrowingTaskReportsItsMessageAndThePoolGoesOn) {
  struct Case {
    const char* name;
    std::function<void()> task;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"std exception", [] { throw std::runtime_error("disk on fire"); }, "disk on fire"},
      {"non-std exception", [] { throw 42; }, "unknown exception"},
  };
  BlockingPool pool;
  for (const auto& c : cases) {
    std::promise<std::string> failure;
    pool.submit(c.task, [&](const std::string& m) { failure.set_value(m); });
    auto f = failure.get_future();
    ASSERT_EQ(f.wait_for(20s), std::future_status::ready) << c.name;
    EXPECT_EQ(f.get(), c.expected) << c.name;

    // A second task after each failure shows that the exception was caught on the worker and that
    // the pool still runs work.
    std::promise<void> next;
    pool.submit([&] { next.set_value(); });
    EXPECT_EQ(next.get_future().wait_for(20s), std::future_status::ready) << c.name;
  }
}

TEST(BlockingPool, FailureHandlerThatThrowsDoesNotEndTheProcess) {
  BlockingPool pool;
  // The task's exception goes to the handler, whose own exception report_failure catches and logs.
  // If it left the thread function instead, std::terminate would end the test program.
  pool.submit([] { throw std::runtime_error("a"); },
              [](const std::string&) { throw std::runtime_error("handler"); });
  std::promise<void> next;
  pool.submit([&] { next.set_value(); });
  EXPECT_EQ(next.get_future().wait_for(20s), std::future_status::ready);
}

TEST(BlockingPool, IdleThreadIsReusedAndRetiresAfterItsTimeout) {
  BlockingPool::Options options;
  options.idle_timeout = 300ms;
  BlockingPool pool(options);
  std::promise<void> first;
  pool.submit([&] { first.set_value(); });
  first.get_future().wait();
  // The promise is set before the worker goes back to waiting. A submit in that gap would find one
  // queued task and no idle thread, and would start a second thread.
  ASSERT_TRUE(eventually([&] { return pool.idle_count() == 1; }));

  std::promise<void> second;
  pool.submit([&] { second.set_value(); });
  second.get_future().wait();
  EXPECT_EQ(pool.thread_count(), 1u);  // the idle thread took it; none was added

  // With no new work the wait in worker_loop times out after 300 ms, and the thread leaves and
  // lowers the count.
  EXPECT_TRUE(eventually([&] { return pool.thread_count() == 0; }));
}

TEST(BlockingPool, TasksBeyondTheThreadLimitWaitAndStillRun) {
  BlockingPool::Options options;
  options.max_threads = 2;
  BlockingPool pool(options);
  std::latch release(1);
  std::latch started(2);
  for (int i = 0; i < 2; ++i) {
    pool.submit([&] {
      started.count_down();
      release.wait();
    });
  }
  // Both threads must be inside their tasks before the third is submitted, so that it can only
  // queue.
  started.wait();
  std::promise<void> third;
  pool.submit([&] { third.set_value(); });
  auto f = third.get_future();
  EXPECT_EQ(f.wait_for(50ms), std::future_status::timeout);  // both threads are busy
  EXPECT_EQ(pool.thread_count(), 2u);
  release.count_down();
  EXPECT_EQ(f.wait_for(20s), std::future_status::ready);
}

TEST(BlockingPool, DestructionFinishesQueuedTasks) {
  std::atomic<int> done{0};
  {
    BlockingPool::Options options;
    // With a single thread the tasks queue up behind each other, and the short sleep makes it
    // likely that some still wait when the block ends. The destructor returns only once the worker
    // has emptied the queue and left.
    options.max_threads = 1;
    BlockingPool pool(options);
    for (int i = 0; i < 5; ++i) {
      pool.submit([&] {
        std::this_thread::sleep_for(2ms);
        ++done;
      });
    }
  }
  EXPECT_EQ(done.load(), 5);
}

TEST(BlockingPool, ThreadsCarryThePoolName) {
  std::promise<std::string> name;
  blocking_pool().submit([&] {
    // Linux thread names hold at most 15 bytes and a NUL, hence 16. The default name has 11, so
    // the pool does not shorten it.
    char buf[16] = {};
    pthread_getname_np(pthread_self(), buf, sizeof buf);
    name.set_value(buf);
  });
  EXPECT_EQ(name.get_future().get(), "tx-blocking");
}

}  // namespace
}  // namespace tandemix
