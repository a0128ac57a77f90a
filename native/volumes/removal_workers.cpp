/*
 * Runs posted tasks on a set of threads that grows on demand, with one mutex guarding the queue,
 * the thread list and the stop flag. ensure() has to start a thread before post() is used, as
 * posting only queues and wakes.
 */
#include "volumes/removal_workers.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace tandemix::volumes {

RemovalWorkers::RemovalWorkers(std::size_t max_threads) : max_threads_(max_threads) {}

RemovalWorkers::~RemovalWorkers() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
  }
  ready_.notify_all();
  // Joined with mu_ released, since each thread needs it to take the remaining tasks and leave
  // loop().
  for (std::thread& thread : threads_) thread.join();
}

std::size_t RemovalWorkers::ensure(std::size_t wanted) {
  std::lock_guard<std::mutex> lock(mu_);
  const std::size_t target = std::min(wanted, max_threads_);
  while (threads_.size() < target) {
    try {
      threads_.emplace_back(&RemovalWorkers::loop, this);
    } catch (const std::system_error&) {
      break;
    }
  }
  return threads_.size();
}

void RemovalWorkers::post(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    queue_.push_back(std::move(task));
  }
  ready_.notify_one();
}

std::size_t RemovalWorkers::started() const {
  std::lock_guard<std::mutex> lock(mu_);
  return threads_.size();
}

void RemovalWorkers::loop() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    ready_.wait(lock, [&] { return !queue_.empty() || stopping_; });
    // Tested on the queue, not on stopping_, so tasks posted before the stop still run.
    if (queue_.empty()) return;
    std::function<void()> task = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    task();
    task = nullptr;  // its captured state goes before the next wait
    lock.lock();
  }
}

}  // namespace tandemix::volumes
