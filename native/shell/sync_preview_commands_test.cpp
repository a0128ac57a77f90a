/*
 * Runs the two preview commands through the command table against real folders and checks their
 * serialized answers, error texts and cancellation. start() hands a payload to the command and
 * call() waits for its first answer. To cancel at a known moment, the last test replaces the
 * comparison's folder opening with a function that blocks on g_hold. That function receives
 * nothing but a path, so g_hold and g_opens are shared through the whole file and must be set
 * before the command starts.
 */
#include "jobs/sync_preview_commands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "core/dispatch_test_util.h"
#include "core/job_manager.h"
#include "jobs/compare_reads.h"
#include "jobs/compare_test_support.h"
#include "jobs/copy_test_util.h"
#include "shell/command_call_test_util.h"
#include "../../tests/support/scratch_dir.h"

namespace tandemix {
namespace {

using compare_test::make_file;
using testing_support::Answer;

// The folder reads of a comparison, with the first one held until the test releases it.
copy_test::Hold* g_hold = nullptr;
// Opens since the last reset. fetch_add gives the value 0 to a single caller, so exactly one open
// is held even if several run at once.
std::atomic<int> g_opens{0};

int held_open_dir(const char* path) {
  if (g_opens.fetch_add(1) == 0 && g_hold) g_hold->arrive();
  return system_compare_read_calls().open_dir(path);
}

CompareReadCalls calls_with_first_read_held() {
  CompareReadCalls calls = system_compare_read_calls();
  calls.open_dir = held_open_dir;
  return calls;
}

// The two preview commands through the program's command table, as the page calls them.
class SyncPreviewCommandsTest : public ::testing::Test {
 protected:
  // The registry is shared with the command state, so a test can look up in jobs_ the ids that the
  // commands register.
  void SetUp() override { state_.manage(jobs_); }
  testing_support::Call start(const std::string& name, nlohmann::json payload) {
    return testing_support::start_command(name, std::move(payload), &app_, &state_);
  }
  Answer call(const std::string& name, nlohmann::json payload) {
    return testing_support::first_answer(start(name, std::move(payload)), name);
  }
  // deleteExtra is what turns a file found only on the right into a "delete" line.
  nlohmann::json one_way(const std::string& id) const {
    return {{"previewId", id}, {"src", left_},   {"dst", right_}, {"deleteExtra", true},
            {"ignorePatterns", nlohmann::json::array()}, {"verifyChecksums", false}, {"maxFileSize", nullptr}};
  }
  nlohmann::json two_way(const std::string& id) const {
    return {{"previewId", id}, {"left", left_}, {"right", right_},
            {"ignorePatterns", nlohmann::json::array()}, {"verifyChecksums", false}};
  }

  // Must stay declared before left_ and right_, which are initialised from it.
  testing::ScratchDir scratch_;
  const std::string left_ = scratch_ / "left";
  const std::string right_ = scratch_ / "right";
  testing_support::FakeApp app_;
  ManagedState state_;
  std::shared_ptr<JobManager> jobs_ = std::make_shared<JobManager>();
};

TEST_F(SyncPreviewCommandsTest, AnswerThePreviewLinesInTheRecordsKeyOrder) {
  make_file(left_ + "/new.txt", 3);
  make_file(right_ + "/old.txt", 4);
  Answer answer = call("sync_preview", one_way("preview-1"));
  ASSERT_TRUE(answer.ok) << answer.error;
  // Compares the text, not parsed JSON: nlohmann::json sorts its keys, so a parsed value would
  // hide a wrong key order.
  EXPECT_EQ(answer.serialized, R"([{"rel":"new.txt","action":"copy","isDir":false,"size":3},)"
                               R"({"rel":"old.txt","action":"delete","isDir":false,"size":4}])");
  // With the same two files, the two-way preview brings old.txt back to the left instead of
  // deleting it.
  answer = call("sync_two_way_preview", two_way("preview-2"));
  ASSERT_TRUE(answer.ok) << answer.error;
  EXPECT_EQ(answer.serialized, R"([{"rel":"new.txt","action":"left_to_right","isDir":false,"size":3},)"
                               R"({"rel":"old.txt","action":"right_to_left","isDir":false,"size":4}])");
  EXPECT_FALSE(jobs_->find_job("preview-1"));
  EXPECT_FALSE(jobs_->find_job("preview-2"));
}

TEST_F(SyncPreviewCommandsTest, RefuseAnEmptyPreviewIdAndPassOnTheComparisonsError) {
  make_file(left_ + "/f", 1);
  EXPECT_EQ(call("sync_preview", one_way("")).error, "Ungültige Vorschaukennung");
  EXPECT_EQ(call("sync_two_way_preview", two_way("")).error, "Ungültige Vorschaukennung");
  nlohmann::json missing = one_way("preview-3");
  missing["src"] = left_ + "/none";
  EXPECT_EQ(call("sync_preview", missing).error, "Quelle ist kein Verzeichnis: " + left_ + "/none");
  EXPECT_FALSE(jobs_->find_job("preview-3"));
}

// The id is in the registry while the comparison runs and only then; cancel_job with it ends
// the comparison with its cancellation text.
TEST_F(SyncPreviewCommandsTest, CancelJobEndsARunningPreview) {
  for (const char* name : {"sync_preview", "sync_two_way_preview"}) {
    for (int i = 0; i < 20; ++i) make_file(left_ + "/f" + std::to_string(i), 1);
    copy_test::Hold hold;
    g_hold = &hold;
    // Without this reset the second pass would count on from the first, no open would be held and
    // wait_arrived() would fail.
    g_opens = 0;
    ScopedCompareReadCalls held(calls_with_first_read_held());
    const std::string id = std::string("preview-") + name;
    auto run = start(name, name == std::string("sync_preview") ? one_way(id) : two_way(id));
    // From here the command is stuck inside its first folder read, so its id has to be registered.
    ASSERT_TRUE(hold.wait_arrived()) << name;
    EXPECT_TRUE(jobs_->find_job(id)) << name;
    // Cancelling comes before the release; the other way round, the comparison could finish before
    // it sees the cancellation.
    EXPECT_TRUE(call("cancel_job", {{"jobId", id}}).ok);
    hold.release();
    const auto answer = run.resolver->wait();
    ASSERT_TRUE(answer) << name;
    EXPECT_FALSE(answer->ok) << name;
    EXPECT_NE(answer->error.find("Synchronisationsvorschau abgebrochen"), std::string::npos) << answer->error;
    EXPECT_FALSE(jobs_->find_job(id)) << name;
    // The hold ends with this pass, so the global pointer must not outlive it.
    g_hold = nullptr;
  }
}

}  // namespace
}  // namespace tandemix
