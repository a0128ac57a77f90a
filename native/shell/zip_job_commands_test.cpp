// zip_create and zip_extract run as jobs through the real command table, as the page calls them:
// with a jobId they report "job-progress", end with the final event and stop on cancel_job.
#include "browse/file_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>

#include "core/dispatch_test_util.h"
#include "core/job_manager.h"
#include "shell/command_call_test_util.h"
#include "../../tests/support/temp_folder.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Keeps every "job-progress" payload and calls `on_event` with each (on the run's thread).
class EventApp : public AppHandle {
 public:
  // Ignored on purpose: the tests look only at events that arrive already serialized.
  void emit(const std::string&, const nlohmann::json&) override {}
  void emit_serialized(const std::string& event, std::string payload) override {
    if (event != "job-progress") return;
    const json parsed = json::parse(payload);
    {
      // The lock covers only the push. on_event runs after it is released, so a callback may call
      // events() without deadlocking on this mutex.
      std::lock_guard<std::mutex> lock(mu_);
      events_.push_back(parsed);
    }
    if (on_event) on_event(parsed);
  }
  void emit_to_focused(const std::string&, const nlohmann::json&) override {}
  std::string open_new_window() override { return {}; }
  bool any_window_visible() const override { return true; }
  void restart() override {}
  // Returns a copy taken under the lock, so a test can walk or trim it without touching the
  // recorded list.
  std::vector<json> events() {
    std::lock_guard<std::mutex> lock(mu_);
    return events_;
  }
  // Read without the lock, so set it before the command starts.
  std::function<void(const json&)> on_event;

 private:
  std::mutex mu_;
  std::vector<json> events_;
};

// The complete last payload of a run, compared as a whole. The counters are back at 0 and the path
// is empty even after success; only `cancelled` tells the two endings apart.
json final_event(bool cancelled) {
  return {{"jobId", "job-7"}, {"done", 0},           {"total", 0},           {"filesDone", 0},
          {"indeterminate", false}, {"current", ""}, {"finished", true},     {"cancelled", cancelled},
          {"error", nullptr}};
}

class ZipJobCommandsTest : public ::testing::Test {
 protected:
  // Fifty files f0 to f49, each holding its own number as text, so both size and content can be
  // predicted.
  void SetUp() override {
    state_.manage(jobs_);
    fs::create_directory(tree_);
    for (int i = 0; i < 50; ++i) std::ofstream(tree_ + "/f" + std::to_string(i)) << i;
  }
  testing_support::Answer call(const std::string& name, json payload) {
    return testing_support::call_command(name, std::move(payload), &app_, &state_);
  }
  // Looks at the top level only, which is enough to spot a partial archive, a target folder or a
  // temporary file left beside them.
  std::set<std::string> names_in_tmp() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(tmp_.path())) names.insert(entry.path().filename().string());
    return names;
  }
  // The inner braces around tree_ make a JSON array with one path, not a plain string.
  json pack() { return {{"srcs", {tree_}}, {"dst", archive_}, {"jobId", "job-7"}}; }
  json unpack() { return {{"src", archive_}, {"dstDir", tmp_ / "out"}, {"jobId", "job-7"}}; }

  test_support::TempFolder tmp_;
  const std::string tree_ = tmp_ / "tree";
  const std::string archive_ = tmp_ / "tree.zip";
  EventApp app_;
  ManagedState state_;
  std::shared_ptr<JobManager> jobs_ = std::make_shared<JobManager>();
};

// The order of the two passes matters: zip_extract unpacks the tree.zip that zip_create has just
// made.
TEST_F(ZipJobCommandsTest, AJobReportsProgressAndEndsWithTheFinalEvent) {
  for (const auto& [name, payload, made] :
       {std::tuple{"zip_create", pack(), "tree.zip"}, std::tuple{"zip_extract", unpack(), "out"}}) {
    SCOPED_TRACE(name);
    // app_ keeps the events of both passes, so the ones already there are counted here and cut off
    // below.
    const std::size_t before = app_.events().size();
    const auto answer = call(name, payload);
    ASSERT_TRUE(answer.ok) << answer.error;
    EXPECT_EQ(answer.value, nullptr);
    std::vector<json> events = app_.events();
    events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(before));
    // At least one progress event and the final one; this also makes front() and back() valid.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.front()["jobId"], "job-7");
    EXPECT_EQ(events.front()["finished"], false);
    EXPECT_EQ(events.back(), final_event(false));
    EXPECT_TRUE(fs::exists(tmp_ / made));
    // The id is free again after the run, which lets the second pass use "job-7" too.
    EXPECT_FALSE(jobs_->find_job("job-7"));
  }
  // f42 holds the text "42", hence 2 bytes. The path shows that entries are stored below the name
  // of the packed folder.
  EXPECT_EQ(fs::file_size(tmp_ / "out/tree/f42"), 2u);
}

// cancel_job at the first event (packing: while walking the tree; unpacking: before the first
// entry): the command answers null as a cancelled copy does and leaves nothing behind.
TEST_F(ZipJobCommandsTest, CancelJobStopsTheRunWhichAnswersNullAndLeavesNothing) {
  // Made before on_event is set and without a jobId, so this archive is complete and leaves no
  // events behind.
  ASSERT_TRUE(call("zip_create", {{"srcs", {tree_}}, {"dst", tmp_ / "ready.zip"}}).ok);
  // The final event has `finished` true and is skipped, so the cancellation is sent only while the
  // run is still going.
  app_.on_event = [this](const json& event) {
    if (event["finished"] == false) cancel_job(*jobs_, event["jobId"]);
  };
  for (const auto& [name, payload] :
       {std::pair{"zip_create", pack()},
        std::pair{"zip_extract", json{{"src", tmp_ / "ready.zip"}, {"dstDir", tmp_ / "out"}, {"jobId", "job-7"}}}}) {
    SCOPED_TRACE(name);
    const auto answer = call(name, payload);
    ASSERT_TRUE(answer.ok) << answer.error;
    EXPECT_EQ(answer.value, nullptr);
    ASSERT_FALSE(app_.events().empty());
    EXPECT_EQ(app_.events().back(), final_event(true));
    // Neither tree.zip nor out may exist, nor any temporary name; ready.zip must survive the
    // cancelled unpacking.
    EXPECT_EQ(names_in_tmp(), (std::set<std::string>{"tree", "ready.zip"}));
    EXPECT_FALSE(jobs_->find_job("job-7"));
  }
}

// The same work without a jobId still has to produce its files, so the silence is not that of a
// run that did nothing.
TEST_F(ZipJobCommandsTest, WithoutAJobIdNothingIsReported) {
  ASSERT_TRUE(call("zip_create", {{"srcs", {tree_}}, {"dst", archive_}}).ok);
  ASSERT_TRUE(call("zip_extract", {{"src", archive_}, {"dstDir", tmp_ / "out"}}).ok);
  EXPECT_TRUE(app_.events().empty());
  EXPECT_TRUE(fs::exists(tmp_ / "out/tree/f0"));
}

}  // namespace
}  // namespace tandemix
