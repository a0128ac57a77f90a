#pragma once
// The worker threads that remove the files of a folder in parallel during one delete run. They
// are started when a folder first needs them and then reused for every later folder, so a tree
// of thousands of small folders costs a handful of threads instead of a few per folder.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tandemix::volumes {

class RemovalWorkers {
 public:
  explicit RemovalWorkers(std::size_t max_threads);
  // Lets the threads take what is still queued, then ends them.
  ~RemovalWorkers();
  RemovalWorkers(const RemovalWorkers&) = delete;
  RemovalWorkers& operator=(const RemovalWorkers&) = delete;

  // Starts threads until min(wanted, maximum) exist. Answers how many exist: fewer when the
  // system refuses a new thread, 0 when there is none at all.
  std::size_t ensure(std::size_t wanted);
  // Queues the task for the next free thread; at least one thread must exist.
  void post(std::function<void()> task);
  // Threads started so far.
  std::size_t started() const;

 private:
  void loop();

  const std::size_t max_threads_;
  mutable std::mutex mu_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
};

}  // namespace tandemix::volumes
