#include "bridge/main_thread.h"

#include <glib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <exception>
#include <utility>

namespace tandemix::bridge {

namespace {

// Work handed over from other threads, in call order. Guarded by mu; `scheduled` is true while a
// drain is queued on the main context.
struct Queue {
  std::mutex mu;
  std::deque<std::function<void()>> pending;
  bool scheduled = false;
};

Queue& queue() {
  static auto* q = new Queue();  // never destroyed: a worker may hand over during exit
  return *q;
}

// Main thread: runs everything queued so far, oldest first.
void drain() {
  for (;;) {
    std::deque<std::function<void()>> batch;
    {
      std::lock_guard<std::mutex> lock(queue().mu);
      if (queue().pending.empty()) {
        queue().scheduled = false;
        return;
      }
      batch.swap(queue().pending);
    }
    for (auto& work : batch) {
      // Bridge functions catch their own exceptions; one that slips through must not take the
      // work queued behind it along.
      try {
        work();
      } catch (const std::exception& e) {
        std::fprintf(stderr, "Tandemix: bridge work failed: %s\n", e.what());
      }
    }
  }
}

gboolean drain_source(gpointer) {
  drain();
  return G_SOURCE_REMOVE;
}

// Always an idle source on the default context: g_main_context_invoke would run the work on the
// calling thread whenever no loop happens to own the context.
void enqueue(std::function<void()> work) {
  bool schedule = false;
  {
    std::lock_guard<std::mutex> lock(queue().mu);
    queue().pending.push_back(std::move(work));
    schedule = !queue().scheduled;
    queue().scheduled = true;
  }
  if (!schedule) return;
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, drain_source, nullptr, nullptr);
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

}  // namespace

bool on_main_thread() { return static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid(); }

void Completion::signal() {
  std::lock_guard<std::mutex> lock(mu_);
  done_ = true;
  cv_.notify_all();
}

bool Completion::wait(std::optional<std::chrono::milliseconds> limit) {
  std::unique_lock<std::mutex> lock(mu_);
  if (!limit) {
    cv_.wait(lock, [&] { return done_; });
    return true;
  }
  return cv_.wait_for(lock, *limit, [&] { return done_; });
}

void run_on_main_and_wait(std::function<void()> work) {
  if (on_main_thread()) {
    drain();
    work();
    return;
  }
  auto done = std::make_shared<Completion>();
  enqueue([work = std::move(work), done] {
    struct SignalOnExit {
      Completion& done;
      ~SignalOnExit() { done.signal(); }
    } signal_on_exit{*done};
    work();
  });
  done->wait(std::nullopt);
}

void post_to_main(std::function<void()> work) {
  if (on_main_thread()) {
    drain();
    work();
    return;
  }
  enqueue(std::move(work));
}

bool run_on_main_until_signalled(std::function<void()> work, std::shared_ptr<Completion> done,
                                 std::optional<std::chrono::milliseconds> limit) {
  if (on_main_thread()) {
    drain();
    work();
    return true;
  }
  enqueue(std::move(work));
  return done->wait(limit);
}

}  // namespace tandemix::bridge
