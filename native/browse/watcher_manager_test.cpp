/*
 * Checks folder watching end to end: a test watches a real folder in a scratch directory for pane
 * "left" or "right", changes something on disk and compares the events collected by a recording
 * app handle. Events may come from watch threads while the test thread reads, so the recorder's
 * lists share one mutex, and a condition variable wakes a waiting test. Waiting for a count shows
 * that events arrive, while settling for a fixed time shows that no further ones do. Watches are
 * set up after the files a case starts from, so that only the later change counts.
 */
#include "browse/watcher_manager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "browse/local_listing.h"
#include "../../tests/support/scratch_dir.h"
#include "core/invocation.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using namespace std::string_literals;

// Records every event with the time it was emitted.
class RecordingApp : public AppHandle {
 public:
  struct Event {
    std::string name;
    nlohmann::json payload;
    Clock::time_point at;
  };
  void emit(const std::string& event, const nlohmann::json& payload) override {
    std::lock_guard<std::mutex> lock(mu_);
    // The time is taken on arrival, so a test can measure how long after a change the event came.
    events_.push_back({event, payload, Clock::now()});
    cv_.notify_all();
  }
  void emit_to_focused(const std::string& event, const nlohmann::json& payload) override {
    emit(event, payload);
  }
  // Keeps the text as it goes to the page; the payload is read back as bytes.
  void emit_serialized(const std::string& event, std::string payload_json) override {
    {
      // The lock ends with this block: mu_ is not recursive, so a base call that comes back to
      // emit() would deadlock if it were still held.
      std::lock_guard<std::mutex> lock(mu_);
      // Copied, not moved, because the base call below still needs the text.
      texts_.push_back(payload_json);
    }
    AppHandle::emit_serialized(event, std::move(payload_json));
  }
  std::string open_new_window() override { return {}; }
  bool any_window_visible() const override { return true; }
  void restart() override {}

  std::vector<std::string> texts() {
    std::lock_guard<std::mutex> lock(mu_);
    return texts_;
  }
  // Waits until `count` events have arrived or the time is up; returns what arrived.
  std::vector<Event> wait_for(size_t count, std::chrono::milliseconds limit = 3000ms) {
    std::unique_lock<std::mutex> lock(mu_);
    // The predicate is checked before sleeping, so events that are already there return at once,
    // and a count of 0 makes this a plain snapshot. On a timeout fewer than `count` come back, so
    // callers must check the size.
    cv_.wait_for(lock, limit, [&] { return events_.size() >= count; });
    return events_;
  }
  // Everything that arrives within a quiet wait long enough for any pending batch.
  std::vector<Event> settle() {
    // Sleeps without the lock, so that events can still be recorded meanwhile. The result also
    // holds events from before the call.
    std::this_thread::sleep_for(1200ms);
    std::lock_guard<std::mutex> lock(mu_);
    return events_;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mu_);
    events_.clear();
    texts_.clear();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Event> events_;
  std::vector<std::string> texts_;
};

nlohmann::json changed(const std::string& pane, const std::string& path) {
  return nlohmann::json{{"paneId", pane}, {"path", path}};
}

class WatcherTest : public ::testing::Test {
 protected:
  void TearDown() override {
    unwatch_pane(manager_, "left");
    unwatch_pane(manager_, "right");
  }
  std::string folder(const std::string& name) {
    const std::string p = root_ + "/" + name;
    fs::create_directories(p);
    return p;
  }
  static void write_file(const std::string& path, const std::string& text = "x") {
    // The temporary stream closes at the end of the statement, so the file is complete on return;
    // an existing file is truncated first.
    std::ofstream(path) << text;
  }
  void watch_ok(const std::string& pane, const std::string& path) {
    const auto error = watch_path(manager_, app_, pane, path);
    // A failed ASSERT leaves only this helper, and the test that called it runs on.
    ASSERT_FALSE(error.has_value()) << *error;
  }
  // Exactly one event, for `pane` and `path`, arrives.
  void expect_one_event(const std::string& pane, const std::string& path) {
    // Returns with the first event, so a second one coming later is not noticed here; tests that
    // must rule it out call settle() as well.
    const auto events = app_.wait_for(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].payload, changed(pane, path));
  }
  // Must stand before root_, which is initialised from it.
  testing::ScratchDir scratch_;
  const std::string root_ = scratch_.path();
  // Declared before manager_ and so destroyed after it: the watches have ended before the recorder
  // they report to goes away.
  RecordingApp app_;
  WatcherManager manager_;
};

TEST_F(WatcherTest, EachKindOfChangeGivesOneEventAfterTheDebounce) {
  const std::pair<const char*, std::function<void(const std::string&)>> changes[] = {
      {"create", [](const std::string& d) { write_file(d + "/new.txt"); }},
      {"delete", [](const std::string& d) { fs::remove(d + "/existing.txt"); }},
      {"rename", [](const std::string& d) { fs::rename(d + "/existing.txt", d + "/renamed.txt"); }},
      {"write", [](const std::string& d) { std::ofstream(d + "/existing.txt", std::ios::app) << "more"; }},
      {"mode", [](const std::string& d) { chmod((d + "/existing.txt").c_str(), 0600); }},
      {"new folder", [](const std::string& d) { fs::create_directory(d + "/sub2"); }},
      {"hundred files at once", [](const std::string& d) {
         for (int i = 0; i < 100; ++i) write_file(d + "/many" + std::to_string(i));
       }},
  };
  int n = 0;
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    // A new folder for each case (case0, case1 and so on); watching it replaces the pane's watcher
    // from the case before.
    const std::string dir = folder("case" + std::to_string(n++));
    write_file(dir + "/existing.txt");
    watch_ok("left", dir);
    // The earlier case's watcher was stopped within watch_ok, so after this nothing of that case
    // can still come in.
    app_.clear();
    // Taken before the change, so the span measured below also includes the time the change itself
    // takes.
    const auto before = Clock::now();
    change(dir);
    const auto events = app_.wait_for(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "pane-changed");
    EXPECT_EQ(events[0].payload, changed("left", dir));
    EXPECT_EQ(events[0].payload.dump(), "{\"paneId\":\"left\",\"path\":\"" + dir + "\"}");
    EXPECT_GE(events[0].at - before, 250ms);
    // The count includes the event already seen, so 1 means that the change was not reported a
    // second time.
    EXPECT_EQ(app_.settle().size(), 1u);
  }
}

TEST_F(WatcherTest, ReadsListingsAndSubFolderChangesStaySilent) {
  const std::string dir = folder("quiet");
  fs::create_directory(dir + "/sub");
  write_file(dir + "/file.txt", "content");
  write_file(dir + "/sub/inner.txt");
  watch_ok("left", dir);
  std::string text;
  // Opening and reading a file in the watched folder must not count as a change, nor must the
  // listings below; otherwise a pane that lists its folder on each event would trigger itself.
  std::ifstream(dir + "/file.txt") >> text;
  ASSERT_TRUE(list_local_dir(dir, true).ok());
  ASSERT_TRUE(list_local_dir(dir + "/sub", true).ok());
  write_file(dir + "/sub/inner.txt", "changed");
  write_file(dir + "/sub/new.txt");
  fs::remove(dir + "/sub/new.txt");
  EXPECT_TRUE(app_.settle().empty());
}

TEST_F(WatcherTest, EventsCarryTheExpandedOrLinkedPathNotTheTarget) {
  const std::string home = folder("home");
  const std::string target = folder("target");
  const std::string link = root_ + "/link";
  fs::create_directory_symlink(target, link);
  {
    // HOME is changed only within this block, so "~" has to be expanded while the watch is set up;
    // the write that causes the event comes after it is restored.
    testing::ScopedEnv scoped("HOME", home);
    watch_ok("left", "~");
  }
  watch_ok("right", link);
  write_file(home + "/a");
  write_file(target + "/b");
  auto events = app_.wait_for(2);
  ASSERT_EQ(events.size(), 2u);
  // The two panes report independently and in no fixed order, so each payload is searched for in
  // both places.
  std::vector<nlohmann::json> payloads = {events[0].payload, events[1].payload};
  EXPECT_NE(std::find(payloads.begin(), payloads.end(), changed("left", home)), payloads.end());
  EXPECT_NE(std::find(payloads.begin(), payloads.end(), changed("right", link)), payloads.end());
}

TEST_F(WatcherTest, AFailedWatchKeepsTheEarlierWatcher) {
  const std::string dir = folder("kept");
  watch_ok("left", dir);
  write_file(root_ + "/plain");
  // The s suffix keeps the third name whole, "/a", a NUL and "b"; a plain literal would end at the
  // NUL. The error text shows that byte as the visible sign U+2400.
  const std::pair<std::string, std::string> bad[] = {
      {root_ + "/plain", "Pfad ist kein Verzeichnis: " + root_ + "/plain"},
      {root_ + "/missing", "Pfad ist kein Verzeichnis: " + root_ + "/missing"},
      {root_ + "/a\0b"s, "Pfad ist kein Verzeichnis: " + root_ + "/a\u2400b"},
  };
  for (const auto& [path, text] : bad) {
    const auto error = watch_path(manager_, app_, "left", path);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, text);
  }
  // After three failed attempts the first watcher must still be the one that reports.
  write_file(dir + "/still-watched");
  expect_one_event("left", dir);
}

// d\xE9 (Latin-1) and d\xEF\xBF\xBD (a real U+FFFD) look alike once bytes are replaced; each
// watch must report its own folder, sent as the escape of its byte.
TEST_F(WatcherTest, AFolderWhoseNameIsNotUtf8ReportsUnderItsOwnPath) {
  const std::string latin = folder("d\xE9");
  const std::string lookalike = folder("d\xEF\xBF\xBD");
  watch_ok("left", latin);
  watch_ok("right", lookalike);
  write_file(latin + "/a");
  expect_one_event("left", latin);
  EXPECT_EQ(app_.settle().size(), 1u);
  ASSERT_EQ(app_.texts().size(), 1u);
  // The lone byte 0xE9 goes out as the surrogate escape 0xDC00 + 0xE9 = 0xDCE9. The raw string
  // keeps the backslash literal.
  EXPECT_EQ(app_.texts()[0], R"({"paneId":"left","path":")" + root_ + R"(/d\udce9"})");
}

TEST_F(WatcherTest, ASecondWatchForThePaneSilencesTheFirst) {
  const std::string first = folder("first");
  const std::string second = folder("second");
  watch_ok("left", first);
  watch_ok("left", second);
  write_file(first + "/x");
  // Settling before the second folder is touched makes sure that an event found here could only
  // come from the first.
  EXPECT_TRUE(app_.settle().empty());
  write_file(second + "/y");
  expect_one_event("left", second);
}

TEST_F(WatcherTest, RemovingTheWatchedFolderIsOneChange) {
  const std::string dir = folder("doomed");
  write_file(dir + "/f");
  watch_ok("left", dir);
  // Deletes the file and then the folder itself, several file system events that must end up as
  // one report.
  fs::remove_all(dir);
  EXPECT_EQ(app_.settle().size(), 1u);
}

TEST_F(WatcherTest, UnwatchStopsAFloodAtOnce) {
  unwatch_pane(manager_, "nobody");  // unknown pane: nothing happens
  const std::string dir = folder("flood");
  watch_ok("left", dir);
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    // Rewrites the same 50 names without a pause, so the folder never becomes quiet; a watch that
    // waited for silence would never report.
    for (int i = 0; !stop; ++i) write_file(dir + "/f" + std::to_string(i % 50));
  });
  std::this_thread::sleep_for(2500ms);  // long enough for the busy folder to report
  unwatch_pane(manager_, "left");
  // A count of 0 returns at once with what has arrived. It is read after unwatch_pane has
  // returned, so the number must not grow any more.
  const size_t after_unwatch = app_.wait_for(0, 0ms).size();
  // The writer is still busy during this wait, so a watch that had survived would have changes to
  // report.
  std::this_thread::sleep_for(1200ms);
  stop = true;
  // Joined before the checks, since destroying a thread that is still joinable ends the process.
  writer.join();
  EXPECT_GE(after_unwatch, 1u);
  EXPECT_EQ(app_.settle().size(), after_unwatch);
}

}  // namespace
}  // namespace tandemix
