// Copy jobs onto simulated WebDAV volumes: the mount table says a folder is a davfs2 mount of a
// loopback server, the keyring holds the server's login, and run_copy_job goes to the server.
// The rclone volume's folder is the server's own root, so the mounted view and the server agree
// as they would on a real mount; the scripted server's volume is an empty folder.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "jobs/copy_routes.h"
#include "jobs/copy_test_util.h"
#include "jobs/run_copy_job.h"
#include "platform/mountinfo.h"
#include "platform/program_paths.h"
#include "../../tests/support/keyring_session.h"
#include "../../tests/support/network_password_items.h"
#include "../../tests/support/temp_folder.h"
#include "../../tests/support/webdav_servers.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;
using copy_test::exists_entry;
using copy_test::read_file;
using copy_test::write_file;
using test_support::TempFolder;

constexpr const char* kUser = "ann";
constexpr const char* kPassword = "pa\"ss\\word";

std::vector<std::string> methods(const std::vector<test_support::RecordedCurl>& calls) {
  std::vector<std::string> out;
  for (const auto& call : calls) out.push_back(test_support::recorded_method(call));
  return out;
}

class WebDavUploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test_support::in_keyring_session()) return;
    ASSERT_TRUE(rclone_.ok()) << rclone_.log();
    ASSERT_TRUE(script_.ok()) << script_.log();
    for (const auto* server : {&rclone_, &script_}) {
      ASSERT_TRUE(test_support::store_network_password(
          {{"server", "127.0.0.1"}, {"port", std::to_string(server->port())}, {"protocol", "http"}, {"user", kUser}},
          kPassword));
    }
    fs::create_directories(script_volume_);
    fs::create_directories(bare_volume_);
    fs::create_directories(stale_volume_);
    fs::create_directories(local_);
    // The third volume's server has no stored login; the fourth is a view of the rclone server
    // whose cached listing shows nothing.
    mounts_.emplace(std::string("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n") +
                    "2 1 0:50 / " + rclone_root_ + " rw - fuse http://127.0.0.1:" + std::to_string(rclone_.port()) +
                    "/ rw\n" + "3 1 0:51 / " + script_volume_ + " rw - fuse http://127.0.0.1:" +
                    std::to_string(script_.port()) + "/ rw\n" + "4 1 0:52 / " + bare_volume_ +
                    " rw - davfs http://127.0.0.1:1/ rw\n" + "5 1 0:53 / " + stale_volume_ +
                    " rw - fuse http://127.0.0.1:" + std::to_string(rclone_.port()) + "/ rw\n");
  }

  std::optional<std::string> copy(const std::vector<JobItem>& items, const CancelFlag& cancel = CancelFlag()) {
    return run_copy_job(CopyJob{"job-w", JobKind::Copy, items, std::nullopt}, cancel, events_.sink(), routes_);
  }
  std::string local(const std::string& name) const { return local_ + "/" + name; }
  nlohmann::json script_state() const { return test_support::webdav_script_state(script_.port()); }

  TempFolder folder_;
  const std::string rclone_root_ = folder_ / "rclone-volume";
  const std::string script_volume_ = folder_ / "script-volume";
  const std::string bare_volume_ = folder_ / "bare-volume";
  const std::string stale_volume_ = folder_ / "stale-volume";
  const std::string local_ = folder_ / "local";
  test_support::BackgroundServer rclone_ =
      test_support::in_keyring_session() ? test_support::serve_rclone_webdav_http(rclone_root_, kUser, kPassword)
                                         : test_support::BackgroundServer();
  test_support::BackgroundServer script_ =
      test_support::in_keyring_session() ? test_support::serve_webdav_script(folder_ / "script", kUser, kPassword)
                                         : test_support::BackgroundServer();
  std::optional<ScopedMountInfoOverride> mounts_;
  TempFolder fakes_;
  ScopedProgramOverride curl_{Program::Curl, test_support::write_recording_curl(fakes_.path())};
  const CopyRoutes routes_ = program_copy_routes();
  copy_test::RecordingSink events_;
};

TEST_F(WebDavUploadTest, FoldersAreMadeTopDownThenTheFileIsPutAndConfirmed) {
  TX_RERUN_IN_KEYRING_SESSION();
  write_file(local("f.txt"), "0123456789");
  ASSERT_EQ(copy({{local("f.txt"), rclone_root_ + "/a/b/c/f.txt", false}}), std::nullopt);
  EXPECT_EQ(read_file(rclone_root_ + "/a/b/c/f.txt"), "0123456789");
  auto calls = test_support::read_recorded_curl(fakes_.path());
  EXPECT_EQ(methods(calls), (std::vector<std::string>{"MKCOL", "MKCOL", "MKCOL", "PROPFIND", "PUT", "PROPFIND"}));
  ASSERT_EQ(calls.size(), 6u);
  const std::string base = "http://127.0.0.1:" + std::to_string(rclone_.port());
  EXPECT_NE(calls[0].config.find("url = \"" + base + "/a/\""), std::string::npos);
  EXPECT_NE(calls[2].config.find("url = \"" + base + "/a/b/c/\""), std::string::npos);
  EXPECT_NE(calls[4].config.find("url = \"" + base + "/a/b/c/f.txt\""), std::string::npos);

  // At the mount root no folder is asked for, but the server is asked whether the name is free.
  fs::remove(fakes_ / "curl.log");
  ASSERT_EQ(copy({{local("f.txt"), rclone_root_ + "/top.txt", false}}), std::nullopt);
  EXPECT_EQ(methods(test_support::read_recorded_curl(fakes_.path())),
            (std::vector<std::string>{"PROPFIND", "PUT", "PROPFIND"}));

  // A level that exists answers 405 on the scripted server, and counts as made.
  ASSERT_EQ(copy({{local("f.txt"), script_volume_ + "/x/one.txt", false}}), std::nullopt);
  ASSERT_EQ(copy({{local("f.txt"), script_volume_ + "/x/two.txt", false}}), std::nullopt);
  const auto state = script_state();
  EXPECT_EQ(state["files"]["/x/two.txt"], 10);
  EXPECT_NE(std::find(state["log"].begin(), state["log"].end(), "MKCOL /x/"), state["log"].end());
}

TEST_F(WebDavUploadTest, AFolderIntoMissingFoldersGetsThemFirst) {
  TX_RERUN_IN_KEYRING_SESSION();
  fs::create_directories(local("dir"));
  write_file(local("dir/f.txt"), "x");
  ASSERT_EQ(copy({{local("dir"), rclone_root_ + "/p/q/dir", false}}), std::nullopt);
  EXPECT_EQ(read_file(rclone_root_ + "/p/q/dir/f.txt"), "x");
  EXPECT_EQ(methods(test_support::read_recorded_curl(fakes_.path())),
            (std::vector<std::string>{"MKCOL", "MKCOL", "MKCOL", "MKCOL", "PROPFIND", "PUT", "PROPFIND"}));
}

TEST_F(WebDavUploadTest, FailedUploadsLeaveNothingOnTheServer) {
  TX_RERUN_IN_KEYRING_SESSION();
  write_file(local("ten.txt"), "0123456789");
  const auto shorter = copy({{local("ten.txt"), script_volume_ + "/short.txt", false}});
  ASSERT_TRUE(shorter);
  EXPECT_NE(shorter->find("WebDAV-Upload unvollständig: erwartet 10 Byte, Server meldet 5 Byte"), std::string::npos)
      << *shorter;
  const auto refused = copy({{local("ten.txt"), script_volume_ + "/forbidden.txt", false}});
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->find("WebDAV-Upload fehlgeschlagen: curl: (22) "), std::string::npos) << *refused;
  const auto state = script_state();
  EXPECT_TRUE(state["files"].empty()) << state.dump();
  const auto& log = state["log"];
  EXPECT_NE(std::find(log.begin(), log.end(), "DELETE /short.txt"), log.end()) << log.dump();
}

// A view that does not show what the server holds: a folder where the file goes refuses the PUT,
// and the clean-up must not delete it. Also inside a folder the server had (MKCOL answers 405).
TEST_F(WebDavUploadTest, AFailedUploadNeverDeletesWhatTheServerHeldBefore) {
  TX_RERUN_IN_KEYRING_SESSION();
  // Made before the server first lists its root: rclone's own listing cache would hide them.
  fs::create_directories(rclone_root_ + "/report");
  write_file(rclone_root_ + "/report/inside.txt", "keep");
  fs::create_directories(rclone_root_ + "/held/inside.txt");
  write_file(rclone_root_ + "/held/inside.txt/deeper.txt", "keep");
  write_file(local("report"), "new");
  const auto refused = copy({{local("report"), stale_volume_ + "/report", false}});
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->find("WebDAV-Upload fehlgeschlagen: curl: (22) "), std::string::npos) << *refused;
  EXPECT_EQ(read_file(rclone_root_ + "/report/inside.txt"), "keep");
  EXPECT_EQ(methods(test_support::read_recorded_curl(fakes_.path())), (std::vector<std::string>{"PROPFIND", "PUT"}));

  fs::remove(fakes_ / "curl.log");
  fs::create_directories(local("dir"));
  write_file(local("dir/inside.txt"), "new");
  EXPECT_TRUE(copy({{local("dir"), stale_volume_ + "/held", false}}));
  EXPECT_EQ(read_file(rclone_root_ + "/held/inside.txt/deeper.txt"), "keep");
  EXPECT_EQ(methods(test_support::read_recorded_curl(fakes_.path())),
            (std::vector<std::string>{"MKCOL", "PROPFIND", "PUT"}));
}

// A volume without a login kept for its server (an anonymous share) is written through its
// mount: no request of the program's own goes to the server.
TEST_F(WebDavUploadTest, WithoutALoginTheCopyGoesThroughTheMount) {
  TX_RERUN_IN_KEYRING_SESSION();
  fs::create_directories(local("dir"));
  write_file(local("dir/f.txt"), "x");
  EXPECT_EQ(copy({{local("dir"), bare_volume_ + "/dir", false}}), std::nullopt);
  EXPECT_EQ(read_file(bare_volume_ + "/dir/f.txt"), "x");
  EXPECT_TRUE(test_support::read_recorded_curl(fakes_.path()).empty());
}

TEST_F(WebDavUploadTest, AnExistingFileIsReplacedOnlyByACompleteUpload) {
  TX_RERUN_IN_KEYRING_SESSION();
  write_file(rclone_root_ + "/old.txt", "old bytes");
  write_file(local("new.txt"), "new bytes, longer");
  ASSERT_EQ(copy({{local("new.txt"), rclone_root_ + "/old.txt", true}}), std::nullopt);
  EXPECT_EQ(read_file(rclone_root_ + "/old.txt"), "new bytes, longer");
  EXPECT_EQ(copy_test::names_in(rclone_root_), (std::vector<std::string>{"old.txt"}));
  EXPECT_EQ(methods(test_support::read_recorded_curl(fakes_.path())),
            (std::vector<std::string>{"PUT", "PROPFIND", "MOVE"}));
}

// A cancel while the scripted server reads the upload slowly.
TEST_F(WebDavUploadTest, ACancelledUploadKeepsTheOldFileAndLeavesNoNewOne) {
  TX_RERUN_IN_KEYRING_SESSION();
  write_file(local("big.bin"), std::string(4 << 20, 'n'));
  write_file(local("o.txt"), "o");
  for (const std::string name : {"slow-old.bin", "slow-new.bin"}) {
    SCOPED_TRACE(name);
    const bool replacing = name == "slow-old.bin";
    if (replacing) {
      // The old file on the server, and in the mounted view where the engine looks.
      ASSERT_EQ(copy({{local("o.txt"), script_volume_ + "/" + name, false}}), std::nullopt);
      write_file(script_volume_ + "/" + name, "o");
    }
    CancelFlag cancel;
    std::thread canceller([&] {
      for (int i = 0; i < 300; ++i) {
        const auto state = script_state();
        if (state.is_object() && state["receiving"].get<long>() > 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(700));
      cancel.cancel();
    });
    const auto error = copy({{local("big.bin"), script_volume_ + "/" + name, true}}, cancel);
    canceller.join();
    EXPECT_EQ(error, std::nullopt);
    const auto state = script_state();
    if (replacing) {
      EXPECT_EQ(state["files"], nlohmann::json({{"/slow-old.bin", 1}})) << state.dump();
      const std::string last = state["log"].back();
      EXPECT_TRUE(last.starts_with("DELETE /.slow-old.bin.tandemix-") && last.ends_with(".inprogress")) << last;
    } else {
      EXPECT_FALSE(state["files"].contains("/slow-new.bin")) << state.dump();
      EXPECT_EQ(state["log"].back(), "DELETE /slow-new.bin");
    }
  }
  // The upload's file events know its size and time but not how much went up. The one-byte
  // setup copy may send a file event of its own when the server is slow; only big.bin's count.
  bool saw_file_event = false;
  for (const JobProgress& event : events_.events()) {
    if (!event.file_progress || !event.current.ends_with("big.bin")) continue;
    saw_file_event = true;
    EXPECT_FALSE(event.file_progress->bytes_done.has_value());
    EXPECT_EQ(event.file_progress->bytes_total, 4u << 20);
  }
  EXPECT_TRUE(saw_file_event);
}

TEST_F(WebDavUploadTest, ASourcePathCurlCannotBeGivenFailsBeforeAnyRequest) {
  TX_RERUN_IN_KEYRING_SESSION();
  write_file(local("a\x01.txt"), "x");
  const auto error = copy({{local("a\x01.txt"), rclone_root_ + "/a.txt", false}});
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("WebDAV-Upload fehlgeschlagen: ungültiger Quellpfad " + local("a\x01.txt")), std::string::npos)
      << *error;
  EXPECT_TRUE(test_support::read_recorded_curl(fakes_.path()).empty());
}

}  // namespace
}  // namespace tandemix
