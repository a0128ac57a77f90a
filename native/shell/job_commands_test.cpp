/*
 * Runs run_job, cancel_job and check_conflicts through the command table and checks their answers
 * together with the progress events they send. The fixture hands one JobManager and one CopyRoutes
 * to the managed state and keeps its own pointers to them, so a test can look up a job id or
 * replace a route on the objects the commands use. Where the order of two commands matters, a test
 * starts a run, waits until it is held at a known point, acts, releases it and then waits for its
 * answer. The scratch folder supplies the paths that are copied.
 */
#include "jobs/job_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/dispatch_test_util.h"
#include "core/job_manager.h"
#include "jobs/copy_routes.h"
#include "jobs/copy_test_util.h"
#include "jobs/file_calls.h"
#include "remote/mount_registry.h"
#include "core/path_components.h"
#include "shell/command_call_test_util.h"
#include "../../tests/support/scratch_dir.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;
using copy_test::exists_entry;
using copy_test::read_file;
using copy_test::write_file;
using testing_support::Answer;

// Keeps every "job-progress" payload as the page receives it (JSON text, record key order).
class EventApp : public AppHandle {
 public:
  void emit(const std::string&, const nlohmann::json&) override {}
  void emit_serialized(const std::string& event, std::string payload) override {
    std::lock_guard<std::mutex> lock(mu_);
    // The text is stored unparsed because parsing would lose the key order: nlohmann::json sorts
    // object keys. Events with other names are dropped.
    if (event == "job-progress") texts_.push_back(std::move(payload));
  }
  void emit_to_focused(const std::string&, const nlohmann::json&) override {}
  std::string open_new_window() override { return {}; }
  bool any_window_visible() const override { return true; }
  void restart() override {}
  // Returns a copy made under the lock, so a caller can walk it while a run still appends events.
  std::vector<std::string> texts() {
    std::lock_guard<std::mutex> lock(mu_);
    return texts_;
  }
  // Parses the copy that texts() returns, so the lock is not held meanwhile. A payload that is not
  // JSON would throw here and fail the test.
  std::vector<nlohmann::json> finals() {
    std::vector<nlohmann::json> out;
    for (const auto& text : texts()) {
      auto json = nlohmann::json::parse(text);
      if (json["finished"] == true) out.push_back(json);
    }
    return out;
  }

 private:
  std::mutex mu_;
  std::vector<std::string> texts_;
};

// `error` goes in as raw JSON: either the word null or a string already quoted and escaped, as
// json(text).dump() gives it. `id` is put between quotes unescaped, so it must hold no quote or
// backslash. The counters are zero in the final event even after a successful copy.
std::string final_text(const std::string& id, bool cancelled, const std::string& error) {
  return R"({"jobId":")" + id + R"(","done":0,"total":0,"filesDone":0,"indeterminate":false,)" +
         R"("current":"","finished":true,"cancelled":)" + (cancelled ? "true" : "false") +
         R"(,"error":)" + error + "}";
}

// The three commands through the program's command table, as the page calls them.
class JobCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state_.manage(jobs_);
    state_.manage(routes_);
  }
  // Returns without waiting for the answer; the test later waits on the call's resolver. That is
  // what lets a second command be sent while the first is still held. call() is the same followed
  // by the wait.
  testing_support::Call start(const std::string& name, nlohmann::json payload) {
    return testing_support::start_command(name, std::move(payload), &app_, &state_);
  }
  Answer call(const std::string& name, nlohmann::json payload) {
    return testing_support::first_answer(start(name, std::move(payload)), name);
  }
  static nlohmann::json copy_of(const std::string& src, const std::string& dst, const char* kind = "copy",
                                const std::string& id = "job-1") {
    // The additional braces around the item make "items" an array holding one object; the
    // string-and-value pairs inside become that object's keys.
    return {{"jobId", id}, {"kind", kind}, {"items", {{{"src", src}, {"dst", dst}, {"overwrite", false}}}}};
  }
  // Routes every item whose destination lies in "<root>/drive/" to `handler`.
  void route_to_drive(ItemRoute<remote::RemoteMountMatch> handler) {
    // The lambda reads root_ when it is called, so the fixture must outlive the run. With it
    // "<root>/drive/a" is matched, while "<root>/b" gets nullopt and is not routed to the drive.
    routes_->find_rclone_remote_mount = [this](const std::string& path) -> std::optional<remote::RemoteMountMatch> {
      if (!path_starts_with(path, root_ + "/drive")) return std::nullopt;
      return remote::RemoteMountMatch{root_ + "/drive", remote::RemoteSpec{}, std::nullopt};
    };
    routes_->remote_upload = std::move(handler);
  }

  testing::ScratchDir scratch_;
  // Initialised from scratch_, so it has to stay declared after it: members are built in the order
  // of their declaration.
  const std::string root_ = scratch_.path();
  // Commands receive plain pointers to app_ and state_. A test that starts a run therefore waits
  // for its answer before it returns, or the run could use destroyed members.
  EventApp app_;
  ManagedState state_;
  std::shared_ptr<JobManager> jobs_ = std::make_shared<JobManager>();
  std::shared_ptr<CopyRoutes> routes_ = std::make_shared<CopyRoutes>();
};

TEST_F(JobCommandsTest, RunJobCopiesAnswersNullAndEndsWithTheFinalEvent) {
  write_file(root_ + "/a", "A");
  const Answer answer = call("run_job", copy_of(root_ + "/a", root_ + "/b"));
  ASSERT_TRUE(answer.ok) << answer.error;
  EXPECT_EQ(answer.value, nullptr);
  EXPECT_EQ(read_file(root_ + "/b"), "A");
  // Read right after the answer, so the test relies on the final event having been sent before the
  // command answers.
  const auto texts = app_.texts();
  // The initial event, the item's, and the final one: a file that sent no file event of its own
  // lets no report of its own through within 125 ms (on a slow machine the file's report may
  // come after that time too); the last item's always goes.
  ASSERT_TRUE(texts.size() == 3u || texts.size() == 4u) << ::testing::PrintToString(texts);
  EXPECT_EQ(texts.front(), R"({"jobId":"job-1","done":0,"total":1,"filesDone":0,"indeterminate":false,)"
                           R"("current":"","finished":false,"cancelled":false,"error":null})");
  // Counted from the end because the number of events varies: the item's last report is at index 1
  // of three or at index 2 of four.
  EXPECT_EQ(texts[texts.size() - 2], R"({"jobId":"job-1","done":1,"total":1,"filesDone":1,"indeterminate":false,"current":")" +
                                         root_ + R"(/a","finished":false,"cancelled":false,"error":null})");
  EXPECT_EQ(texts.back(), final_text("job-1", false, "null"));
  EXPECT_FALSE(jobs_->find_job("job-1"));
}

TEST_F(JobCommandsTest, AFailedRunAnswersItsTextAndSaysItInTheFinalEvent) {
  fs::create_directory(root_ + "/d");
  // The destination "<root>/d/in" lies inside the source "<root>/d". Such a move would have to put
  // the folder into itself, so the run is refused with an error.
  const Answer answer = call("run_job", copy_of(root_ + "/d", root_ + "/d/in", "move"));
  const std::string text = root_ + "/d: Ziel " + root_ + "/d/in liegt innerhalb der Quelle";
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.error, text);
  // dump() adds the quotes and escapes, so the answer's plain text becomes the JSON string that
  // final_text expects.
  EXPECT_EQ(app_.texts().back(), final_text("job-1", false, nlohmann::json(text).dump()));
  EXPECT_FALSE(jobs_->find_job("job-1"));
}

TEST_F(JobCommandsTest, CancelMidFileAnswersNullAndLeavesNoPartialFile) {
  // 1 << 20 is 1048576 bytes, far more than the 4096 given to the hold below, so the copy still
  // has work left when it is stopped.
  write_file(root_ + "/big", std::string(1 << 20, 'b'));
  // Declared before the replaced file calls and so destroyed after them, since those calls refer
  // to it.
  copy_test::Hold hold;
  ScopedFileCalls held(copy_test::calls_held_after(hold, 4096));
  auto run = start("run_job", copy_of(root_ + "/big", root_ + "/copy"));
  // Without this wait the cancel could arrive before the run has registered its id, and would then
  // reach nothing.
  ASSERT_TRUE(hold.wait_arrived());
  const Answer cancelled = call("cancel_job", {{"jobId", "job-1"}});
  EXPECT_TRUE(cancelled.ok);
  EXPECT_EQ(cancelled.value, nullptr);
  // Released after the cancel was answered, so the copy finds the flag set as soon as it goes on.
  hold.release();
  const auto answer = run.resolver->wait();
  // A cancelled run is no failure: it answers ok with null, and the "cancelled" field of the final
  // event is what tells it from a completed one.
  ASSERT_TRUE(answer && answer->ok) << (answer ? answer->error : "no answer");
  EXPECT_EQ(answer->value, nullptr);
  EXPECT_EQ(app_.texts().back(), final_text("job-1", true, "null"));
  EXPECT_FALSE(exists_entry(root_ + "/copy"));
  EXPECT_EQ(read_file(root_ + "/big"), std::string(1 << 20, 'b'));
}

TEST_F(JobCommandsTest, CancelOfAnUnknownIdAnswersNull) {
  // Registered directly, without a run, so that the registry is not empty and a cancel that hit
  // the wrong job would show in this flag.
  const CancelFlag other = jobs_->register_job("job-2");
  const Answer answer = call("cancel_job", {{"jobId", "job-9"}});
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.value, nullptr);
  EXPECT_FALSE(other.is_cancelled());
}

// The later run under one id replaces the earlier in the registry: a cancel reaches only it,
// and the run that ends first removes the entry.
TEST_F(JobCommandsTest, TwoRunsUnderOneId) {
  // Both entries are created before a run starts. The handler is called from the runs, and its
  // operator[] must then find an existing entry instead of inserting into a map that another
  // thread is using.
  std::map<std::string, copy_test::Hold> holds;
  holds["a"];
  holds["b"];
  route_to_drive([&](const RoutedItem& item, const remote::RemoteMountMatch&, CopyContext& context) {
    // The last character of the source path picks the hold: "<root>/a" gives "a". The cancel flag
    // is read after the hold, so a cancel sent meanwhile decides the result.
    holds[item.source.substr(item.source.size() - 1)].arrive();
    return context.cancel.is_cancelled() ? RouteResult::abandoned() : RouteResult::done();
  });
  write_file(root_ + "/a", "A");
  write_file(root_ + "/b", "B");
  auto first = start("run_job", copy_of(root_ + "/a", root_ + "/drive/a", "copy", "job-x"));
  // The first run has to be inside its handler, and thus registered, before the second starts;
  // otherwise it would be open which of them replaced the other.
  ASSERT_TRUE(holds["a"].wait_arrived());
  auto second = start("run_job", copy_of(root_ + "/b", root_ + "/drive/b", "copy", "job-x"));
  ASSERT_TRUE(holds["b"].wait_arrived());
  call("cancel_job", {{"jobId", "job-x"}});
  holds["a"].release();
  ASSERT_TRUE(first.resolver->wait());
  // The second run is still held, so the newest event belongs to the first. It ends uncancelled
  // although the cancel for "job-x" came before its release.
  EXPECT_EQ(app_.texts().back(), final_text("job-x", false, "null"));
  EXPECT_FALSE(jobs_->find_job("job-x")) << "the first run to end removes the id";
  holds["b"].release();
  ASSERT_TRUE(second.resolver->wait());
  // The id was already gone from the registry when this run went on, yet it ends as cancelled: its
  // flag does not depend on the entry.
  EXPECT_EQ(app_.texts().back(), final_text("job-x", true, "null"));
}

TEST_F(JobCommandsTest, ARunThatThrowsLeavesNoIdAndSendsNoFinalEvent) {
  // Makes a route look-up throw inside the run. The exception must come back as the command's
  // error, and the job id must still be removed on the way out.
  routes_->find_sftp_mount = [](const std::string&) -> std::optional<SftpDrive> {
    throw std::runtime_error("look-up broke");
  };
  write_file(root_ + "/a", "A");
  const Answer answer = call("run_job", copy_of(root_ + "/a", root_ + "/b"));
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.error, "command `run_job` failed unexpectedly: look-up broke");
  EXPECT_FALSE(jobs_->find_job("job-1"));
  // Looks at final events alone, because ordinary progress events may have been sent before the
  // look-up threw.
  EXPECT_TRUE(app_.finals().empty());
}

TEST_F(JobCommandsTest, CheckConflictsAnswersTheDestinationsAsSent) {
  // "~" now means the scratch folder, so "~/x" finds the file written below, while the answer must
  // still spell it "~/x".
  testing::ScopedEnv home("HOME", root_);
  write_file(root_ + "/x", "X");
  // The link's target does not exist, but the link itself occupies the name, so it counts as a
  // conflict.
  fs::create_symlink("nowhere", root_ + "/dangling");
  // The items come in three shapes: an object, an array in field order, and an object with an
  // unknown key. "~/free" is left out of the answer because nothing exists there; "dangling" is
  // reported although its overwrite is true.
  const Answer answer = call("check_conflicts", {{"items", nlohmann::json::parse(R"([
      {"src": "/s1", "dst": "~/x", "overwrite": false},
      ["/s2", "~/free", true],
      {"src": "/s3", "dst": ")" + root_ + R"(/dangling", "overwrite": true, "extra": 1}
    ])")}});
  ASSERT_TRUE(answer.ok) << answer.error;
  EXPECT_EQ(answer.value, nlohmann::json::parse(R"(["~/x", ")" + root_ + R"(/dangling"])"));
}

TEST_F(JobCommandsTest, CheckConflictsAsksTheProgramsDrives) {
  fs::create_directories(root_ + "/objects");
  // "sub" exists on the local disk as well, so a check that merely looked there would report a
  // conflict instead of the drive's error.
  fs::create_directories(root_ + "/remote/sub");
  {
    // Held for this block alone: the commands called below look up drives in the same registry,
    // which must be unlocked by then.
    remote::MountRegistryLock registry = remote::lock_mount_registry();
    remote::MountRecord objects;
    objects.mount_path = root_ + "/objects";
    objects.descriptor = "s3://p1";
    objects.object_storage = [] { remote::ObjectStorageProfile p; p.id = "p1"; return p; }();
    registry.records().push_back(std::move(objects));
    remote::MountRecord drive;
    drive.mount_path = root_ + "/remote";
    drive.descriptor = "webdav://host";
    remote::RemoteSpec webdav;
    webdav.protocol = remote::RemoteProtocol::Webdav;
    webdav.host = "host";
    drive.spec = webdav;
    registry.records().push_back(std::move(drive));
  }
  const auto conflicts = [&](const std::string& dst) {
    return call("check_conflicts", {{"items", {{{"src", "/s"}, {"dst", dst}, {"overwrite", false}}}}});
  };
  // The drive's own folder always exists; anything below it is asked of the server (here one
  // that cannot be reached): the answer is the drive's error, not a local guess.
  EXPECT_EQ(conflicts(root_ + "/remote").value, nlohmann::json::array({root_ + "/remote"}));
  const auto below = conflicts(root_ + "/remote/sub");
  EXPECT_FALSE(below.ok);
  EXPECT_EQ(below.error.rfind("err.remote.", 0), 0u) << below.error;
  EXPECT_EQ(conflicts(root_ + "/objects/a").error, "err.objectStorage.secretMissing");
  // The registry outlives the fixture, so the two drives have to be taken out or later tests in
  // this process would find them.
  remote::lock_mount_registry().records().clear();
}

}  // namespace
}  // namespace tandemix
