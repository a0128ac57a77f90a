// Commands that touch a path wait for a drive that never answers without holding up the window:
// the real dispatcher, a running GLib main loop, and a FUSE drive whose server stays silent.
#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "../../tests/support/rerun_test.h"
#include "../../tests/support/silent_fuse.h"
#include "../../tests/support/temp_folder.h"
#include "core/dispatch_test_util.h"
#include "shell/command_call_test_util.h"

namespace tandemix {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Asks the main loop for an answer every 20 ms from a thread of its own, as the page's probe
// does, and keeps the longest wait for one.
class MainLoopProbe {
 public:
  MainLoopProbe() : thread_([this] { run(); }) {}
  ~MainLoopProbe() { stop(); }

  // Call on the main thread, which answers the last question while the probe ends.
  void stop() {
    stopping_ = true;
    while (!ended_) g_main_context_iteration(nullptr, FALSE);
    if (thread_.joinable()) thread_.join();
  }
  milliseconds longest() const { return milliseconds(longest_ms_.load()); }

 private:
  struct Question {
    std::atomic<bool> answered{false};
  };
  static gboolean answer(gpointer data) {
    static_cast<Question*>(data)->answered = true;
    return G_SOURCE_REMOVE;
  }
  void run() {
    while (!stopping_) {
      // Lives until answered: the question is waited for below.
      Question question;
      GSource* source = g_idle_source_new();
      g_source_set_priority(source, G_PRIORITY_DEFAULT);
      g_source_set_callback(source, answer, &question, nullptr);
      const auto asked = Clock::now();
      g_source_attach(source, g_main_context_default());
      g_source_unref(source);
      while (!question.answered) std::this_thread::sleep_for(milliseconds(1));
      const auto waited = std::chrono::duration_cast<milliseconds>(Clock::now() - asked).count();
      if (waited > longest_ms_) longest_ms_ = waited;
      std::this_thread::sleep_for(milliseconds(20));
    }
    ended_ = true;
    g_main_context_wakeup(nullptr);
  }
  std::atomic<bool> stopping_{false};
  std::atomic<bool> ended_{false};
  std::atomic<long long> longest_ms_{0};
  std::thread thread_;
};

// Releases the drive after `limit` unless told it is no longer needed: code that waits for the
// drive on the main thread then fails the test instead of hanging it.
class Watchdog {
 public:
  Watchdog(test_support::SilentFuse& drive, milliseconds limit)
      : thread_([this, &drive, limit] {
          std::unique_lock<std::mutex> lock(mu_);
          if (!cv_.wait_for(lock, limit, [this] { return done_; })) drive.release();
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread thread_;
};

TEST(HangingDriveCommands, TheMainLoopAnswersWhileEachCommandWaitsOnTheDriveInPrivateNamespace) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  test_support::TempFolder tmp;
  test_support::SilentFuse drive(tmp / "drive");
  if (!drive.ok()) GTEST_SKIP() << "no FUSE here";
  testing_support::FakeApp app;
  ManagedState state;

  const std::vector<std::pair<std::string, json>> commands = {
      {"check_conflicts", {{"items", {{{"src", "/s"}, {"dst", drive / "a.txt"}, {"overwrite", false}}}}}},
      {"create_dir", {{"path", drive / "new folder"}}},
      {"create_file", {{"path", drive / "new file"}}},
      {"rename_path", {{"oldPath", drive / "a.txt"}, {"newPath", drive / "b.txt"}}},
      {"open_terminal", {{"path", drive / "a.txt"}}},
      {"open_in_editor", {{"path", drive / "a.txt"}}},
      {"list_open_with_apps", {{"path", drive / "a.txt"}}},
      {"read_file_icon", {{"path", drive / "a.txt"}, {"size", 32}}},
  };
  std::vector<testing_support::Call> calls;
  {
    Watchdog watchdog(drive, milliseconds(5000));
    MainLoopProbe probe;
    for (const auto& [name, payload] : commands) {
      calls.push_back(testing_support::start_command(name, payload, &app, &state));
    }
    test_support::iterate_until([] { return false; }, milliseconds(600));
    for (std::size_t i = 0; i < calls.size(); ++i) {
      EXPECT_EQ(calls[i].resolver->count(), 0u) << commands[i].first << " answered before the drive did";
    }
    probe.stop();
    EXPECT_LE(probe.longest(), milliseconds(100)) << "the main loop stalled";
  }
  drive.release();
  ASSERT_TRUE(test_support::iterate_until([&] {
    for (const auto& call : calls) {
      if (call.resolver->count() == 0) return false;
    }
    return true;
  })) << "a command never answered once the drive went away";
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].resolver->count(), 1u) << commands[i].first;
  }
}

}  // namespace
}  // namespace tandemix
