/*
 * Runs the updater calls end to end: a real Updater fetches a signed manifest and package from a
 * loopback server, and UpdaterRuns drives it through the two hooks. The test checks for an offer,
 * starts the install, waits until progress events arrive, then shuts down in mid-download. It then
 * looks at the answer, the events and the target folder, and tries one more call.
 */
#include "webview/updater_runs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "core/dispatch_test_util.h"
#include "webview/updater.h"
#include "webview/updater_manifest.h"
#include "webview/updater_test_support.h"

namespace tandemix::webview {
namespace {

using testing::LoopbackServer;
using testing::MinisignKeys;
using testing::read_file;
using testing::TempDir;
using testing::write_file;
using testing_support::RecordingResolver;

// The shell's updater calls over a real updater and a feed on 127.0.0.1 whose package arrives in
// small pieces for about ten seconds, so that a quit always meets the download.
class UpdaterRunsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(keys.ok()) << "minisign could not make a key pair";
    write_file(target, "installed 0.5.18");
    ::chmod(target.c_str(), 0755);
    std::string package(20000, 'p');
    // 20000 bytes in pieces of 100 make 200 sends, and a pause of 50 ms after each gives the ten
    // seconds.
    server.set("/tandemix", {package, true, 200, 100, std::chrono::milliseconds(50)});
    // The key comes from update_platform_key() so that the manifest has a package for whichever
    // build runs the test.
    nlohmann::json manifest = {
        {"version", "0.6.0"},
        {"platforms",
         {{std::string(update_platform_key()), {{"url", server.url("/tandemix")}, {"signature", keys.sign(package)}}}}}};
    server.set("/latest.json", {manifest.dump()});
    config::UpdaterConfig config{{server.url("/latest.json")}, keys.pubkey_setting()};
    auto updater = std::make_shared<Updater>(config, "0.5.18", UpdaterOptions{target, true});
    hooks.check = [updater](const CancelFlag& cancel) {
      auto offer = updater->check(cancel);
      // run_detached turns an exception into a rejection carrying its message, so the hooks report
      // failure by throwing.
      if (!offer.ok()) throw std::runtime_error(offer.error().text());
      return offer.value() ? offer.value()->to_json() : nlohmann::json(nullptr);
    };
    hooks.install = [updater](const nlohmann::json& update, const std::function<void(const nlohmann::json&)>& on_event,
                              const CancelFlag& cancel) {
      Status done = updater->download_and_install(
          update["version"].get<std::string>(), [&](const UpdateEvent& e) { on_event(e.to_json()); }, cancel);
      if (!done.ok()) throw std::runtime_error(done.error().text());
    };
  }

  // Declared before target, whose initializer reads the folder's path; members are initialized in
  // declaration order.
  TempDir dir;
  std::string target = (dir.path() / "tandemix").string();
  MinisignKeys keys;
  LoopbackServer server;
  UpdaterHooks hooks;
};

TEST_F(UpdaterRunsTest, QuittingDuringADownloadCancelsItAndNoEventFollows) {
  UpdaterRuns runs(hooks);
  auto checked = std::make_shared<RecordingResolver>();
  runs.check(checked);
  auto offer = checked->wait();
  ASSERT_TRUE(offer && offer->ok) << (offer ? offer->error : "no answer");

  // Atomic because the event callback runs on the install's thread while the test reads the
  // counters.
  std::atomic<int> events{0};
  std::atomic<bool> shutting_down{false};
  std::atomic<int> after_shutdown{0};
  auto installed = std::make_shared<RecordingResolver>();
  runs.install(offer->value, [&](const nlohmann::json&) {
    if (shutting_down) ++after_shutdown;
    ++events;
  }, installed);
  // Waits at most 1000 times 10 ms, about ten seconds, for three events, which show that the
  // download is under way.
  for (int i = 0; i < 1000 && events < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_GE(events.load(), 3) << "the download never began";

  shutting_down = true;
  // True means the running count fell to zero within one second, far less than the full download
  // takes, so the cancellation must have cut it short.
  EXPECT_TRUE(runs.shut_down(std::chrono::seconds(1))) << "the download's thread did not end within the second";
  auto answer = installed->wait();
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->ok);
  EXPECT_EQ(answer->error, "the update was cancelled; nothing was installed");
  EXPECT_EQ(after_shutdown.load(), 0);
  EXPECT_EQ(read_file(target), "installed 0.5.18");
  // The keys live in a folder of their own, so a second name here would be something the cancelled
  // install left behind.
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"tandemix"});

  // Nothing new starts once the program quits.
  auto late = std::make_shared<RecordingResolver>();
  // begin() now returns false, so the call is rejected on this thread and the check hook is not
  // run.
  runs.check(late);
  auto refused = late->wait();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->error, "the program is quitting");
}

}  // namespace
}  // namespace tandemix::webview
