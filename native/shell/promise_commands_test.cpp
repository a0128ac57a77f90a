/*
 * Checks the commands for dragged-out files through the command table, with a fake application
 * that records emitted events. The drop test plays both sides: it offers a file and requests it
 * from a second thread, then answers as the page would and waits for the completion. The drop
 * callback and the application handle are shared by the whole process, so the order in which that
 * test sets them matters.
 */
#include "shell/promise_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "../../tests/support/file_bytes.h"
#include "../../tests/support/scoped_env.h"
#include "../../tests/support/temp_folder.h"
#include "bridge/promise_drops.h"
#include "core/dispatch_test_util.h"
#include "shell/command_call_test_util.h"
#include "shell/startup.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;

// Keeps every event with its payload as the page receives it.
class RecordingApp : public testing_support::FakeApp {
 public:
  // The drop callback runs on the thread that requests the file, not on the test's own, hence the
  // lock.
  void emit_serialized(const std::string& event, std::string payload) override {
    std::lock_guard<std::mutex> lock(mu_);
    events.emplace_back(event, std::move(payload));
  }
  // Returns a copy made under the lock, so the caller can read it while further events arrive.
  std::vector<std::pair<std::string, std::string>> seen() {
    std::lock_guard<std::mutex> lock(mu_);
    return events;
  }

 private:
  std::mutex mu_;
  std::vector<std::pair<std::string, std::string>> events;
};

class PromiseCommandsTest : public ::testing::Test {
 protected:
  testing_support::Answer call(const std::string& name, nlohmann::json payload) {
    return testing_support::call_command(name, std::move(payload), &app_, &state_);
  }
  RecordingApp app_;
  ManagedState state_;
  test_support::TempFolder tmp_;
};

TEST_F(PromiseCommandsTest, TheDragImageIsMadeOnceAndNeverThroughALink) {
  test_support::ScopedEnv tmpdir("TMPDIR", tmp_.path());
  // The second round finds the file already there and must still give the same path.
  for (int round = 0; round < 2; ++round) {
    const auto answer = call("drag_icon_path", nlohmann::json::object());
    ASSERT_TRUE(answer.ok) << answer.error;
    EXPECT_EQ(answer.value, tmp_ / "tandemix_drag.png");
  }
  EXPECT_EQ(fs::file_size(tmp_ / "tandemix_drag.png"), 67u);

  test_support::TempFolder other;
  test_support::ScopedEnv planted("TMPDIR", other.path());
  // The link's target does not exist. Writing through the link would create elsewhere.png, which
  // the last check of this test would notice.
  fs::create_symlink(other / "elsewhere.png", other / "tandemix_drag.png");
  const auto refused = call("drag_icon_path", nlohmann::json::object());
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, "File exists (os error 17)");
  EXPECT_FALSE(fs::exists(other / "elsewhere.png"));
}

TEST_F(PromiseCommandsTest, APromiseDragNeedsPathsAndThenSaysItIsNotPossible) {
  EXPECT_EQ(call("start_promise_drag", {{"paths", nlohmann::json::array()}}).error, "no paths");
  // "no paths" comes from the command itself; this answer has passed its checks and comes from the
  // bridge.
  EXPECT_EQ(call("start_promise_drag", {{"paths", {tmp_ / "a"}}}).error, "no window");
}

TEST_F(PromiseCommandsTest, AnswersAreCheckedBeforeAnyDropIsTouched) {
  struct Case {
    const char* fact;
    nlohmann::json payload;
    std::string error;
  };
  const Case cases[] = {
      {"an action in another case", {{"id", 1}, {"action", "Cancel"}}, "invalid action: Cancel"},
      {"an unknown action", {{"id", 1}, {"action", "skip"}}, "invalid action: skip"},
      {"a negative id", {{"id", -1}, {"action", "cancel"}}, "invalid args `id` for command `resolve_promise_drop`: "},
      {"an id nobody waits for", {{"id", 424242}, {"action", "cancel"}}, "unknown drop id"},
  };
  for (const Case& c : cases) {
    const auto answer = call("resolve_promise_drop", c.payload);
    EXPECT_FALSE(answer.ok) << c.fact;
    // Only the start of the answer is compared, because the message for the negative id goes on
    // after its colon with details the table leaves out.
    EXPECT_EQ(answer.error.substr(0, c.error.size()), c.error) << c.fact << ": " << answer.error;
  }
}

TEST_F(PromiseCommandsTest, ARequestedFileGoesToEveryWindowAndWaitsForTheFirstAnswer) {
  std::ofstream(tmp_ / "report.pdf") << "new";
  fs::create_directory(tmp_ / "drop");
  tx_set_drop_callback(on_promise_drop);
  auto& drops = bridge::promise_drops();
  // Offers the file and requests it on a thread of its own. The join returns although nobody has
  // answered yet, so the outcome arrives later through the future. The promise is shared because
  // the callback outlives the thread's function.
  auto request = [&](const std::string& dest) {
    const std::uint64_t id = drops.offer(tmp_ / "report.pdf");
    auto done = std::make_shared<std::promise<std::string>>();
    std::thread([&drops, id, dest, done] {
      // No error becomes an empty text, so "" from the future means the file was written.
      drops.write_request(id, dest, [done](const std::optional<std::string>& error) { done->set_value(error.value_or("")); });
    }).join();
    return std::make_pair(id, done->get_future());
  };

  // Before the application handle is set nothing is emitted, and the drop keeps waiting.
  auto [early, early_done] = request(tmp_ / "drop/early.pdf");
  EXPECT_TRUE(app_.seen().empty());
  // set_app_handle accepts a handle only while none is set, so this fails if an earlier test in
  // the same process has set one.
  ASSERT_TRUE(set_app_handle(&app_));

  auto [id, completion] = request(tmp_ / "drop/report.pdf");
  const auto seen = app_.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, "tandemix://promise-drop");
  EXPECT_EQ(seen[0].second, "{\"id\":" + std::to_string(id) + ",\"src\":\"" + tmp_ / "report.pdf" + "\",\"dest\":\"" +
                                tmp_ / "drop/report.pdf" + "\"}");

  const auto cancelled = call("resolve_promise_drop", {{"id", id}, {"action", "cancel"}});
  ASSERT_TRUE(cancelled.ok) << cancelled.error;
  EXPECT_EQ(cancelled.value, nullptr);
  EXPECT_EQ(completion.get(), "Cancelled by user");
  EXPECT_FALSE(fs::exists(tmp_ / "drop/report.pdf"));
  // The first answer used up the id, so a late "overwrite" cannot bring the cancelled drop back.
  EXPECT_EQ(call("resolve_promise_drop", {{"id", id}, {"action", "overwrite"}}).error, "unknown drop id");

  // The drop requested before the handle was set can still be answered. Nothing is in its way, so
  // "keep_both" writes it under its plain name, early.pdf.
  ASSERT_TRUE(call("resolve_promise_drop", {{"id", early}, {"action", "keep_both"}}).ok);
  EXPECT_EQ(early_done.get(), "");
  EXPECT_EQ(test_support::file_bytes(tmp_ / "drop/early.pdf"), "new");
  // The callback is process-wide and would otherwise stay in place after this test.
  tx_set_drop_callback(nullptr);
}

}  // namespace
}  // namespace tandemix
