#pragma once
// A pool of threads for work that blocks (file systems, child processes, network). It grows a
// thread whenever a task arrives and no thread is idle, so a long task never delays a short one;
// threads that stay idle retire. A task that throws never ends the process: the pool catches it
// and hands its message to the task's failure handler.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace tandemix {

class BlockingPool {
 public:
  using Task = std::function<void()>;
  // Receives the message of an exception that escaped a task.
  using FailureHandler = std::function<void(const std::string& message)>;

  struct Options {
    std::size_t max_threads = 512;                   // beyond this, tasks wait in order
    std::chrono::milliseconds idle_timeout{10'000};  // an idle thread retires after this
    std::string thread_name = "tx-blocking";         // at most 15 bytes (Linux limit)
  };

  BlockingPool();
  explicit BlockingPool(Options options);
  // Stops taking tasks, lets queued and running tasks finish, and waits for every thread.
  ~BlockingPool();
  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;

  // Runs the task on a pool thread; returns at once. When the task throws, `on_failure` gets the
  // message (without a handler the message goes to standard error).
  void submit(Task task, FailureHandler on_failure = {});

  // Live threads, and of those the idle ones (for tests and diagnostics).
  std::size_t thread_count() const;
  std::size_t idle_count() const;

 private:
  struct State;
  static void worker_loop(const std::shared_ptr<State>& state);
  std::shared_ptr<State> state_;
};

// The process-wide pool. Created on first use and never destroyed, so that a task still
// running at exit cannot hold the process open.
BlockingPool& blocking_pool();

}  // namespace tandemix
