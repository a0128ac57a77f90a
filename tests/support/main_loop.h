#pragma once
// Test helper: runs work on a thread of its own while this thread runs the GLib main loop, as a
// command on the blocking pool runs beside the program's loop. Include as
// "../../tests/support/main_loop.h".

#include <glib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace tandemix::test_support {

// Returns once `worker` has returned; the main context is iterated meanwhile.
inline void beside_main_loop(const std::function<void()>& worker) {
  std::atomic<bool> done{false};
  std::thread thread([&] {
    worker();
    done = true;
    g_main_context_wakeup(nullptr);
  });
  while (!done) g_main_context_iteration(nullptr, TRUE);
  thread.join();
}

// Runs `work` on the thread that iterates the default main context and returns at once: the
// post_to_main of a test's DesktopMountHooks.
inline void post_to_main_context(std::function<void()> work) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(work)), [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// Iterates the main context until `done` answers true or `limit` passes; answers `done()`.
inline bool iterate_until(const std::function<bool()>& done,
                          std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < until) {
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return done();
}

}  // namespace tandemix::test_support
