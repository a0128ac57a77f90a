#pragma once
// The hand-over of the bridge's toolkit work to the main thread. On the main thread the work runs
// at once, inside the call; from any other thread it is queued on the GTK main context, behind
// everything handed over before it, and runs when the main loop gets to it.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace tandemix::bridge {

// True on the process's main thread, the one that runs GTK.
bool on_main_thread();

// Runs the work on the main thread and returns once it has run.
void run_on_main_and_wait(std::function<void()> work);

// Runs the work on the main thread without waiting for it; handed-over work runs in call order
// (on the main thread, work still queued runs first).
void post_to_main(std::function<void()> work);

// A signal given once, by work that finishes later (from a toolkit callback, on any thread).
class Completion {
 public:
  void signal();
  // True once signalled; waits at most `limit` (none: as long as it takes).
  bool wait(std::optional<std::chrono::milliseconds> limit);

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool done_ = false;
};

// Starts the work on the main thread and waits, at most `limit`, until it signals `done`. On the
// main thread the work only starts and nothing is awaited (true). False when the limit passed:
// the work may still finish later and must then only touch what it shares through pointers.
bool run_on_main_until_signalled(std::function<void()> work, std::shared_ptr<Completion> done,
                                 std::optional<std::chrono::milliseconds> limit);

}  // namespace tandemix::bridge
