#include "platform/blocking_pool.h"

#include <pthread.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace tandemix {

namespace {

struct QueuedTask {
  BlockingPool::Task task;
  BlockingPool::FailureHandler on_failure;
};

// Hands a failure message to the task's handler; a handler that throws itself only gets logged.
void report_failure(const BlockingPool::FailureHandler& on_failure, const std::string& message) {
  if (!on_failure) {
    std::fprintf(stderr, "blocking task failed: %s\n", message.c_str());
    return;
  }
  try {
    on_failure(message);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "failure handler of a blocking task threw: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "failure handler of a blocking task threw\n");
  }
}

void run_guarded(QueuedTask& item) {
  try {
    item.task();
  } catch (const std::exception& e) {
    report_failure(item.on_failure, e.what());
  } catch (...) {
    report_failure(item.on_failure, "unknown exception");
  }
}

}  // namespace

// Shared by the pool object and its detached threads, so a thread never outlives its state.
struct BlockingPool::State {
  explicit State(Options o) : options(std::move(o)) {}
  const Options options;

  // All fields below are guarded by mu.
  mutable std::mutex mu;
  std::condition_variable work_ready;  // a task was queued, or stopping was set
  std::condition_variable all_exited;  // threads dropped to 0
  std::deque<QueuedTask> queue;
  std::size_t threads = 0;
  std::size_t idle = 0;
  bool stopping = false;
};

void BlockingPool::worker_loop(const std::shared_ptr<State>& state) {
  pthread_setname_np(pthread_self(), state->options.thread_name.substr(0, 15).c_str());
  std::unique_lock<std::mutex> lock(state->mu);
  for (;;) {
    if (state->queue.empty()) {
      ++state->idle;
      bool woke = state->work_ready.wait_for(lock, state->options.idle_timeout, [&] {
        return !state->queue.empty() || state->stopping;
      });
      --state->idle;
      if (!woke || state->queue.empty()) break;  // retired, or stopping with nothing left
    }
    QueuedTask item = std::move(state->queue.front());
    state->queue.pop_front();
    lock.unlock();
    run_guarded(item);
    item = QueuedTask{};  // drop captured state before taking the lock again
    lock.lock();
  }
  --state->threads;
  if (state->threads == 0) state->all_exited.notify_all();
}

BlockingPool::BlockingPool() : BlockingPool(Options{}) {}

BlockingPool::BlockingPool(Options options) : state_(std::make_shared<State>(std::move(options))) {}

BlockingPool::~BlockingPool() {
  std::unique_lock<std::mutex> lock(state_->mu);
  state_->stopping = true;
  state_->work_ready.notify_all();
  state_->all_exited.wait(lock, [&] { return state_->threads == 0; });
}

void BlockingPool::submit(Task task, FailureHandler on_failure) {
  std::unique_lock<std::mutex> lock(state_->mu);
  if (state_->stopping) {
    lock.unlock();
    report_failure(on_failure, "the blocking pool is shutting down");
    return;
  }
  state_->queue.push_back(QueuedTask{std::move(task), std::move(on_failure)});
  // Every idle thread takes one queued task; spawn when the queue outnumbers them.
  if (state_->queue.size() <= state_->idle || state_->threads >= state_->options.max_threads) {
    state_->work_ready.notify_one();
    return;
  }
  ++state_->threads;
  try {
    std::thread(worker_loop, state_).detach();
  } catch (const std::system_error& e) {
    --state_->threads;
    if (state_->threads > 0) return;  // a live thread will take it later
    // No thread at all can run it: fail the task rather than leave it queued forever.
    QueuedTask item = std::move(state_->queue.back());
    state_->queue.pop_back();
    lock.unlock();
    report_failure(item.on_failure, std::string("could not start a worker thread: ") + e.what());
  }
}

std::size_t BlockingPool::thread_count() const {
  std::lock_guard<std::mutex> lock(state_->mu);
  return state_->threads;
}

std::size_t BlockingPool::idle_count() const {
  std::lock_guard<std::mutex> lock(state_->mu);
  return state_->idle;
}

BlockingPool& blocking_pool() {
  static BlockingPool* pool = new BlockingPool();
  return *pool;
}

}  // namespace tandemix
