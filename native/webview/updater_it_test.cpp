#include "webview/updater.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "webview/updater_manifest.h"
#include "webview/updater_test_support.h"

namespace tandemix::webview {
namespace {

using testing::LoopbackServer;
using testing::MinisignKeys;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// An installed program in a temporary folder, a key pair, and a feed on 127.0.0.1.
class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp also keeps the test body from running, so no test goes on without
    // keys.
    ASSERT_TRUE(keys.ok()) << "minisign could not make a key pair";
    write_file(target, "installed 0.5.18");
    ::chmod(target.c_str(), 0755);
    package = "new program 0.6.0 ";
    // Makes the package 18 + 20000 = 20018 bytes long. The values run through 0 to 250 (0, 31, 62
    // and so on; i = 9 gives 279 % 251 = 28), so zero bytes and bytes above 127 are included and
    // any text handling on the way would damage it.
    for (int i = 0; i < 20000; ++i) package += static_cast<char>(i * 31 % 251);
  }

  // Publishes a manifest offering `version` with this package and signature text.
  void publish(const std::string& version, const std::string& signature, const std::string& url = "") {
    // An empty `url` stands for /tandemix on the fixture's own server; a test passes another one
    // to send the download elsewhere.
    nlohmann::json manifest = {
        {"version", version},
        {"notes", "Faster copies"},
        {"pub_date", "2026-12-01T12:00:00Z"},
        {"platforms",
         {{std::string(update_platform_key()), {{"url", url.empty() ? server.url("/tandemix") : url},
                                                {"signature", signature}}}}}};
    server.set("/latest.json", {manifest.dump()});
  }

  // An empty `pubkey` stands for the fixture's own key, the one that `keys.sign` matches.
  Updater make_updater(bool loopback_http = true, std::string pubkey = "") {
    config::UpdaterConfig config{{server.url("/latest.json")}, pubkey.empty() ? keys.pubkey_setting() : pubkey};
    return Updater(config, "0.5.18", UpdaterOptions{target, loopback_http});
  }

  // Checks and installs; returns the outcome and the events as JSON.
  Status check_and_install(Updater& updater, std::vector<nlohmann::json>& events) {
    auto offer = updater.check();
    if (!offer.ok()) return offer.error();
    // An empty offer becomes an error, so a test that expects an install cannot pass without one.
    if (!offer.value()) return IoError::own(IoErrorKind::Other, "nothing offered");
    return updater.download_and_install(*offer.value(), [&](const UpdateEvent& e) { events.push_back(e.to_json()); });
  }

  // Checks the folder as well as the bytes: a temporary file left beside the target would be a
  // second entry.
  void expect_untouched() {
    EXPECT_EQ(read_file(target), "installed 0.5.18");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"tandemix"});
  }

  // Has to stay above target, which is built from its path.
  TempDir dir;
  std::string target = (dir.path() / "tandemix").string();
  MinisignKeys keys;
  LoopbackServer server;
  std::string package;
};

TEST_F(UpdaterTest, AnswersNothingWhenTheFeedIsNotNewer) {
  // An equal version, an older one, and a pre-release, which SemVer orders before its release:
  // 0.5.18-beta.1 is lower than 0.5.18.
  for (const char* version : {"0.5.18", "0.5.17", "0.5.18-beta.1"}) {
    publish(version, keys.sign(package));
    auto updater = make_updater();
    auto offer = updater.check();
    ASSERT_TRUE(offer.ok()) << version << ": " << offer.error().text();
    EXPECT_FALSE(offer.value()) << version;
  }
  for (const auto& path : server.requests()) EXPECT_EQ(path, "/latest.json");  // no package fetched
}

TEST_F(UpdaterTest, AnswersTheRecordOfANewerVersion) {
  publish("0.6.0", keys.sign(package));
  auto updater = make_updater();
  auto offer = updater.check();
  ASSERT_TRUE(offer.ok()) << offer.error().text();
  ASSERT_TRUE(offer.value());
  // Comparing the whole object also proves that the address and the signature are not passed to
  // the page.
  EXPECT_EQ(offer.value()->to_json(), (nlohmann::json{{"version", "0.6.0"},
                                                      {"currentVersion", "0.5.18"},
                                                      {"date", "2026-12-01T12:00:00Z"},
                                                      {"body", "Faster copies"}}));
}

TEST_F(UpdaterTest, InstallsAVerifiedPackageWithEventsInOrder) {
  server.set("/tandemix", {package, true, 200, 4096});
  // Signs the same package in both forms that keys.sign can make; the updater has to accept either
  // with the same key.
  for (bool legacy : {false, true}) {
    // The first round leaves the package in the target. Without this reset, the byte comparison of
    // the second round would hold even if nothing were installed.
    write_file(target, "installed 0.5.18");
    // Another version each time: a second install of an installed version would join the first.
    publish(legacy ? "0.6.1" : "0.6.0", keys.sign(package, legacy));
    auto updater = make_updater();
    std::vector<nlohmann::json> events;
    auto done = check_and_install(updater, events);
    ASSERT_TRUE(done.ok()) << done.error().text();

    EXPECT_EQ(read_file(target), package);
    struct stat st {};
    ::stat(target.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"tandemix"});

    // At least Started, one Progress and Finished.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front(), (nlohmann::json{{"event", "Started"}, {"data", {{"contentLength", package.size()}}}}));
    EXPECT_EQ(events.back(), (nlohmann::json{{"event", "Finished"}}));
    std::uint64_t received = 0;
    // Leaves out the first and last event. How the body is cut into chunks is not fixed, so the
    // test adds up their lengths instead of counting them.
    for (std::size_t i = 1; i + 1 < events.size(); ++i) {
      EXPECT_EQ(events[i]["event"], "Progress");
      received += events[i]["data"]["chunkLength"].get<std::uint64_t>();
    }
    EXPECT_EQ(received, package.size());
  }
}

TEST_F(UpdaterTest, StartsWithoutALengthWhenTheServerGivesNone) {
  server.set("/tandemix", {package, false, 200, 5000});
  publish("0.6.0", keys.sign(package));
  auto updater = make_updater();
  std::vector<nlohmann::json> events;
  ASSERT_TRUE(check_and_install(updater, events).ok());
  // "data" has to be there as an empty object; a contentLength of null or 0 would fail the
  // comparison.
  EXPECT_EQ(events.front(), (nlohmann::json{{"event", "Started"}, {"data", nlohmann::json::object()}}));
  std::uint64_t received = 0;
  for (const auto& e : events)
    if (e["event"] == "Progress") received += e["data"]["chunkLength"].get<std::uint64_t>();
  // With no length announced, this sum is what shows that the events cover the whole body.
  EXPECT_EQ(received, package.size());
  EXPECT_EQ(read_file(target), package);
}

TEST_F(UpdaterTest, RejectsATamperedOrForeignPackageAndInstallsNothing) {
  // A second key pair, whose signatures are well formed but do not come from the configured key.
  MinisignKeys other;
  ASSERT_TRUE(other.ok());
  std::string flipped = package;
  // Flips one bit and keeps the length, so a size comparison could not notice the change.
  flipped[1000] ^= 0x01;
  std::string signature = keys.sign(package);
  std::string altered_comment = signature;
  // Swaps the 13 characters of "file:tandemix" for as many others. minisign signs the trusted
  // comment separately, so the package signature itself still matches and only the check of the
  // comment can fail.
  altered_comment.replace(altered_comment.find("file:tandemix"), 13, "file:tandemiX");

  struct Case {
    const char* what;
    std::string served;
    std::string signature;
    std::string error_start;
  } cases[] = {
      {"flipped byte", flipped, signature, "the signature of the update does not match its contents"},
      {"other key", package, other.sign(package), "the update was signed with key "},
      {"altered trusted comment", package, altered_comment, "the trusted comment of the update signature"},
      {"no signature", package, "not a signature", "the update signature is not a minisign signature"},
  };
  for (const auto& c : cases) {
    server.set("/tandemix", {c.served});
    // Every row can offer 0.6.0 again because a failed run is forgotten; the next row starts a new
    // download instead of joining the old one.
    publish("0.6.0", c.signature);
    auto updater = make_updater();
    std::vector<nlohmann::json> events;
    auto done = check_and_install(updater, events);
    ASSERT_FALSE(done.ok()) << c.what;
    // rfind from position 0 can match only at the start, so this is a prefix test. The rest of the
    // message varies and ends with the note that nothing was installed.
    EXPECT_EQ(done.error().text().rfind(c.error_start, 0), 0u) << c.what << ": " << done.error().text();
    expect_untouched();
  }
}

TEST_F(UpdaterTest, FailsClearlyWithoutFetchingWhenNothingIsConfigured) {
  publish("0.6.0", keys.sign(package));
  struct Case {
    config::UpdaterConfig config;
    std::string message;
  } cases[] = {
      {{{}, keys.pubkey_setting()}, "no update address is configured in this build"},
      {{{server.url("/latest.json")}, ""}, "no update key is configured in this build"},
      {{{server.url("/latest.json")}, "bm9wZQ=="}, "the update public key is not a minisign public key"},
  };
  // The third row has a key that is set but does not decode; configured_key finds this before the
  // fetch, just like the empty one. The texts match in full because check adds no note about the
  // install.
  for (const auto& c : cases) {
    Updater updater(c.config, "0.5.18", UpdaterOptions{target, true});
    auto offer = updater.check();
    ASSERT_FALSE(offer.ok()) << c.message;
    EXPECT_EQ(offer.error().text(), c.message);
  }
  // The manifest is published and reachable, so an empty list proves that the configuration was
  // tested first.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(UpdaterTest, RequiresHttpsUnlessLoopbackIsExplicitlyAllowed) {
  server.set("/tandemix", {package});
  publish("0.6.0", keys.sign(package));
  auto strict = make_updater(/*loopback_http=*/false);
  auto offer = strict.check();
  ASSERT_FALSE(offer.ok());
  EXPECT_EQ(offer.error().text(), "update address must use https: " + server.url("/latest.json"));
  EXPECT_TRUE(server.requests().empty());

  // Even with loopback allowed, a package elsewhere over plain http is refused before any byte.
  publish("0.6.0", keys.sign(package), "http://localhost:1/tandemix");
  auto updater = make_updater();
  std::vector<nlohmann::json> events;
  auto done = check_and_install(updater, events);
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(done.error().text(), "update address must use https: http://localhost:1/tandemix; nothing was installed");
  // Started is sent when the body arrives, not when the call begins, so a refused address produces
  // no event at all.
  EXPECT_TRUE(events.empty());
  expect_untouched();
}

TEST_F(UpdaterTest, ReportsAnUnreachableFeedOrPackage) {
  auto updater = make_updater();
  auto offer = updater.check();  // nothing published: 404
  ASSERT_FALSE(offer.ok());
  // The number comes from libcurl: CURLOPT_FAILONERROR makes the status an error, and
  // fetch_streamed passes its text on.
  EXPECT_NE(offer.error().text().find("404"), std::string::npos) << offer.error().text();

  // The manifest now loads and offers 0.6.0, so the failure moves from the check to the package
  // download.
  publish("0.6.0", keys.sign(package), server.url("/gone"));
  std::vector<nlohmann::json> events;
  auto done = check_and_install(updater, events);
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(done.error().text().rfind("download of " + server.url("/gone") + " failed", 0), 0u)
      << done.error().text();
  expect_untouched();
}

TEST_F(UpdaterTest, InstallsByVersionOnlyWhatTheLastCheckOffered) {
  server.set("/tandemix", {package});
  publish("0.6.0", keys.sign(package));
  auto updater = make_updater();
  auto noop = [](const UpdateEvent&) {};
  // The feed already carries 0.6.0, but no check has run on this updater, so last_offer_ is still
  // empty.
  auto unchecked = updater.download_and_install(std::string("0.6.0"), noop);
  ASSERT_FALSE(unchecked.ok());
  EXPECT_EQ(unchecked.error().text(), "version 0.6.0 was not offered by the last update check; nothing was installed");
  ASSERT_TRUE(updater.check().ok());
  // Asking for another version fails without using up the offer: 0.6.0 can still be installed
  // below.
  EXPECT_FALSE(updater.download_and_install(std::string("0.7.0"), noop).ok());
  expect_untouched();
  ASSERT_TRUE(updater.download_and_install(std::string("0.6.0"), noop).ok());
  EXPECT_EQ(read_file(target), package);
}

TEST_F(UpdaterTest, RunsInstallsOfTwoVersionsOneAfterTheOther) {
  // A slow download, so that the second install starts while the first one runs.
  server.set("/tandemix", {package, true, 200, 2000, std::chrono::milliseconds(20)});
  const std::string versions[2] = {"0.6.0", "0.6.1"};
  for (int i = 0; i < 2; ++i) {
    // Each install reads its own manifest address, because both checks run at the same time and
    // have to see different versions.
    nlohmann::json manifest = {
        {"version", versions[i]},
        {"platforms",
         {{std::string(update_platform_key()), {{"url", server.url("/tandemix")}, {"signature", keys.sign(package)}}}}}};
    server.set("/latest-" + std::to_string(i) + ".json", {manifest.dump()});
  }
  std::mutex mu;
  std::vector<std::pair<int, std::string>> log;  // (install, event), guarded by mu
  // Needs no lock: each thread writes only its own element, and the test reads them after the
  // joins.
  Status results[2] = {ok_status(), ok_status()};
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i) {
    // `i` is copied because the loop changes it while the thread starts. The rest is taken by
    // reference and outlives the threads, which are joined in this test.
    threads.emplace_back([&, i] {
      config::UpdaterConfig config{{server.url("/latest-" + std::to_string(i) + ".json")}, keys.pubkey_setting()};
      Updater updater(config, "0.5.18", UpdaterOptions{target, true});
      auto offer = updater.check();
      if (!offer.ok() || !offer.value()) {
        results[i] = IoError::own(IoErrorKind::Other, "check failed");
        return;
      }
      results[i] = updater.download_and_install(*offer.value(), [&, i](const UpdateEvent& e) {
        std::lock_guard<std::mutex> lock(mu);
        log.emplace_back(i, e.to_json()["event"].get<std::string>());
      });
    });
  }
  for (auto& t : threads) t.join();
  ASSERT_TRUE(results[0].ok()) << results[0].error().text();
  ASSERT_TRUE(results[1].ok()) << results[1].error().text();

  // One install's events form one block from "Started" to "Finished", then the other's.
  ASSERT_FALSE(log.empty());
  // Either thread may get the install lock first, so the test takes the order from the log.
  int first = log.front().first;
  // Counts up to the first entry of the other install. For a log of 0 Started, 0 Progress, 0
  // Finished, 1 Started it stops at 3, so entry 2 has to be Finished and entry 3 Started.
  std::size_t switch_at = 0;
  while (switch_at < log.size() && log[switch_at].first == first) ++switch_at;
  // Fails when only one install logged anything, and keeps the two index accesses below in range.
  ASSERT_LT(switch_at, log.size());
  EXPECT_EQ(log[switch_at - 1].second, "Finished");
  EXPECT_EQ(log[switch_at].second, "Started");
  for (std::size_t i = switch_at; i < log.size(); ++i) EXPECT_NE(log[i].first, first) << "interleaved at " << i;
  // Both versions serve the same package, so the result does not depend on which one was written
  // last.
  EXPECT_EQ(read_file(target), package);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"tandemix"});
}

// Two windows that each install the offered version: one download, one write, both succeed.
TEST_F(UpdaterTest, TwoInstallsOfOneVersionShareOneDownload) {
  server.set("/tandemix", {package, true, 200, 2000, std::chrono::milliseconds(20)});
  publish("0.6.0", keys.sign(package));
  // Both calls share this updater and its single check; each takes its own copy of the offer under
  // the updater's lock.
  auto updater = make_updater();
  ASSERT_TRUE(updater.check().ok());

  std::mutex mu;
  std::vector<nlohmann::json> events[2];  // guarded by mu
  Status results[2] = {ok_status(), ok_status()};
  std::thread first([&] {
    results[0] = updater.download_and_install(std::string("0.6.0"), [&](const UpdateEvent& e) {
      std::lock_guard<std::mutex> lock(mu);
      events[0].push_back(e.to_json());
    });
  });
  // The second starts once the first is downloading.
  for (int i = 0; i < 500; ++i) {
    {
      // An event from the first call shows that its run is registered, so the second call has to
      // join it. The inner block frees the lock before the sleep, or the event handler could not
      // get in. The wait gives up after 500 * 10 ms = 5 seconds.
      std::lock_guard<std::mutex> lock(mu);
      if (!events[0].empty()) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  results[1] = updater.download_and_install(std::string("0.6.0"), [&](const UpdateEvent& e) {
    std::lock_guard<std::mutex> lock(mu);
    events[1].push_back(e.to_json());
  });
  first.join();

  ASSERT_TRUE(results[0].ok()) << results[0].error().text();
  ASSERT_TRUE(results[1].ok()) << results[1].error().text();
  auto package_requests = [&] {
    auto requests = server.requests();
    return std::count(requests.begin(), requests.end(), "/tandemix");
  };
  // Counts only requests for the package, since the list also holds the one for the manifest.
  EXPECT_EQ(package_requests(), 1);
  // Exactly two events: the joined call receives no bytes itself, so it has neither a length nor
  // any Progress to report.
  EXPECT_EQ(events[1], (std::vector<nlohmann::json>{{{"event", "Started"}, {"data", nlohmann::json::object()}},
                                                    {{"event", "Finished"}}}));
  EXPECT_EQ(events[0].front()["data"]["contentLength"], package.size());
  EXPECT_EQ(read_file(target), package);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"tandemix"});

  // Installed once, a later install of that version joins it at once.
  std::vector<nlohmann::json> later;
  ASSERT_TRUE(updater.download_and_install(std::string("0.6.0"), [&](const UpdateEvent& e) { later.push_back(e.to_json()); }).ok());
  // Started and Finished again, although the run had ended before this call: a remembered success
  // answers the wait without delay.
  EXPECT_EQ(later.size(), 2u);
  EXPECT_EQ(package_requests(), 1);
}

// The cancel comes from the event handler, on the thread that runs the transfer, and perform sees
// it on its next pass. Sent 100 bytes at a time, the 20018 bytes take 201 pieces at 50 ms each, so
// after the second Progress nearly all of it is still to come.
TEST_F(UpdaterTest, ACancelledDownloadInstallsNothing) {
  // About ten seconds of package: it is still coming when the cancel arrives.
  server.set("/tandemix", {package, true, 200, 100, std::chrono::milliseconds(50)});
  publish("0.6.0", keys.sign(package));
  auto updater = make_updater();
  auto offer = updater.check();
  ASSERT_TRUE(offer.ok() && offer.value());
  CancelFlag cancel;
  std::atomic<int> progress{0};
  auto done = updater.download_and_install(
      *offer.value(),
      [&](const UpdateEvent& e) {
        // Only Progress events reach the counter, and the comparison with 2 sets the flag once,
        // however many chunks follow.
        if (e.kind == UpdateEvent::Kind::Progress && ++progress == 2) cancel.cancel();
      },
      cancel);
  ASSERT_FALSE(done.ok());
  // The cancel text of fetch_streamed with the note from nothing_installed; the address is not
  // part of it, unlike in a failed download.
  EXPECT_EQ(done.error().text(), "the update was cancelled; nothing was installed");
  expect_untouched();
  // A cancelled run has to be closed like any other, or a restart waiting for installs would never
  // be let through.
  EXPECT_FALSE(update_install_running());
}

}  // namespace
}  // namespace tandemix::webview
