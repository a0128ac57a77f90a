// Transfers through rclone as the copy engine runs them, with the fake rclone of tests/fakes
// and a drive registered on a plain folder.
#include "jobs/rclone_route.h"

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../../tests/fakes/fake_program.h"
#include "../../tests/support/drive_record.h"
#include "../../tests/support/keyring_session.h"
#include "../../tests/support/process_gone.h"
#include "../../tests/support/scoped_env.h"
#include "jobs/copy_test_util.h"
#include "jobs/run_copy_job.h"
#include "remote/keychain.h"
#include "remote/mount_registry.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using copy_test::read_file;
using copy_test::write_file;
using fakes::FakeProgram;
using fakes::TempFolder;
using test_support::process_gone;

// Written out here instead of taken from rclone_copy_args, so that a changed limit or order in the
// code makes the tests fail.
const std::vector<std::string> kR1Head = {"--transfers", "4", "--checkers", "1", "--contimeout", "15s",
                                          "--timeout", "2m", "--retries", "3", "--retries-sleep", "3s",
                                          "--low-level-retries", "10"};
const std::vector<std::string> kStats = {"--stats", "500ms", "--stats-one-line", "--stats-log-level", "NOTICE"};

// The full command expected for one item. It has no "--no-update-dir-modtime", so the tests
// comparing with it count on the fake's help text not listing that flag.
std::vector<std::string> r1(const std::string& verb, const std::string& src, const std::string& dst, bool overwrite) {
  std::vector<std::string> args = {verb};
  args.insert(args.end(), kR1Head.begin(), kR1Head.end());
  args.insert(args.end(), kStats.begin(), kStats.end());
  args.insert(args.end(), {src, dst, "-v"});
  if (overwrite) args.push_back("--ignore-times");
  return args;
}

// Runs whole jobs through run_copy_job with the program's own routes, so choosing the route is
// tested along with the transfer. The mount registry is shared by the process, hence it is emptied
// before and after each test.
class RcloneRouteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    remote::lock_mount_registry().records().clear();
    fs::create_directories(drive_);
    fs::create_directories(local_);
    spec_.protocol = remote::RemoteProtocol::Webdav;
    spec_.host = "127.0.0.1";
    spec_.port = 8443;
    spec_.username = "ann";
    // The folder on the server that the drive shows; a path below drive_ therefore becomes
    // "TANDEMIX:files/...".
    spec_.path = "files";
    register_drive(std::string("0bScUrEd"));
    rclone_.record_env({"RCLONE_CONFIG_TANDEMIX_TYPE", "RCLONE_CONFIG_TANDEMIX_PASS", "RCLONE_CONFIG_TANDEMIX_USER",
                        "RCLONE_CONFIG"});
  }
  void TearDown() override { remote::lock_mount_registry().records().clear(); }
  // Replaces whatever was registered. With nullopt the record has no obscured password, and the
  // transfer has to turn to the keychain.
  void register_drive(std::optional<std::string> obscured) {
    remote::lock_mount_registry().records().clear();
    test_support::register_drive_record(drive_, spec_, std::move(obscured));
  }
  // Returns the job's error text. nullopt stands for success, but also for a cancelled job and for
  // a copy that skipped its item.
  std::optional<std::string> run(JobKind kind, const std::string& src, const std::string& dst, bool overwrite = false) {
    return run_copy_job(CopyJob{"job-1", kind, {JobItem{src, dst, overwrite}}, std::nullopt}, cancel_, events_.sink(),
                        routes_);
  }
  // What the fake rclone prints when it runs; the file stays in force for later runs in the same
  // test.
  void lines(const std::string& text) { write_file(fakes_ / "rclone.lines", text); }
  // Events for copied files carry the percentage last shown as well, so a number can appear twice
  // in a row.
  std::vector<int> percents() {
    std::vector<int> out;
    for (const auto& e : events_.events()) {
      if (e.transfer_percent) out.push_back(*e.transfer_percent);
    }
    return out;
  }

  // The order of these members matters: the paths and the fake program are built from the two
  // folders, and the override from the fake's path.
  TempFolder tmp_;
  TempFolder fakes_;
  const std::string drive_ = tmp_ / "drive";
  const std::string local_ = tmp_ / "local";
  FakeProgram rclone_{fakes_.path(), "rclone", std::string(TANDEMIX_SOURCE_DIR) + "/tests/fakes/rclone"};
  ScopedProgramOverride use_rclone_{Program::Rclone, rclone_.path()};
  remote::RemoteSpec spec_;
  CopyRoutes routes_ = program_copy_routes();
  CancelFlag cancel_;
  copy_test::RecordingSink events_;
};

TEST_F(RcloneRouteTest, UploadRunsR1WithTheObscuredPasswordInItsEnvironment) {
  write_file(local_ + "/a.txt", "a");
  lines("NOTICE:   1 MiB / 2 MiB, 42%, 0 B/s, ETA -\nINFO  : a.txt: Copied (new)\nNOTICE: 2 MiB / 2 MiB, 100%, 0 B/s\n");
  EXPECT_EQ(run(JobKind::Copy, local_ + "/a.txt", drive_ + "/in/a.txt"), std::nullopt);
  fs::create_directories(local_ + "/f");
  EXPECT_EQ(run(JobKind::Copy, local_ + "/f", drive_ + "/f", true), std::nullopt);

  std::vector<std::vector<std::string>> copies;
  for (const auto& call : rclone_.calls()) {
    // The flag question is asked once per process, so whether this call shows up depends on which
    // tests ran before.
    if (call.args.at(0) == "help") continue;
    copies.push_back(call.args);
    EXPECT_EQ(call.env.at("RCLONE_CONFIG_TANDEMIX_PASS"), "0bScUrEd");
    EXPECT_EQ(call.env.at("RCLONE_CONFIG_TANDEMIX_TYPE"), "webdav");
    EXPECT_EQ(call.env.at("RCLONE_CONFIG"), "");
  }
  // Only the uploaded folder gets a mkdir first, and only the job with overwrite set ends in
  // "--ignore-times".
  EXPECT_THAT(copies, ElementsAre(r1("copyto", local_ + "/a.txt", "TANDEMIX:files/in/a.txt", false),
                                  rclone_mkdir_args("TANDEMIX:files/f"),
                                  r1("copy", local_ + "/f", "TANDEMIX:files/f", true)));
  // For each item: 0 at the start, 42 from the statistics, 42 again with the copied file, 99 for
  // rclone's own 100%, and 100 after its successful end. The mkdir run adds nothing, as its output
  // is not read for progress.
  EXPECT_EQ(percents(), (std::vector<int>{0, 42, 40 + 2, 99, 100, 0, 42, 42, 99, 100}));
  const auto all = events_.events();
  // The name comes from rclone's log line, so it is the bare "a.txt" and not the source path.
  const auto file_event = std::find_if(all.begin(), all.end(), [](const JobProgress& e) { return e.current == "a.txt"; });
  ASSERT_NE(file_event, all.end());
  EXPECT_EQ(file_event->files_done, 1u);
}

TEST_F(RcloneRouteTest, R1CarriesTheDirectoryTimeFlagOnlyWhenAsked) {
  const auto with = rclone_copy_args(false, "s", "d", false, true);
  EXPECT_EQ(std::count(with.begin(), with.end(), "--no-update-dir-modtime"), 1);
  // Index 0 is the verb and 1 to 14 are the fixed limits, so the flag comes right before
  // "--stats".
  EXPECT_EQ(with[15], "--no-update-dir-modtime");
  const auto without = rclone_copy_args(false, "s", "d", false, false);
  EXPECT_EQ(std::count(without.begin(), without.end(), "--no-update-dir-modtime"), 0);
}

TEST_F(RcloneRouteTest, DownloadReadsTheDriveSide) {
  // The source does not exist below the plain folder, so it counts as no folder and "copyto" is
  // expected.
  EXPECT_EQ(run(JobKind::Copy, drive_ + "/sub/b.txt", local_ + "/b.txt"), std::nullopt);
  const auto calls = rclone_.calls();
  EXPECT_EQ(calls.back().args, r1("copyto", "TANDEMIX:files/sub/b.txt", local_ + "/b.txt", false));
}

TEST_F(RcloneRouteTest, RefusalsAndSkips) {
  write_file(local_ + "/x.tandemix-sftp-1-0.inprogress", "t");
  // A skipped temporary file is no error for a copy. The move below must report it, because
  // otherwise the source would seem to have been moved.
  EXPECT_EQ(run(JobKind::Copy, local_ + "/x.tandemix-sftp-1-0.inprogress", drive_ + "/x"), std::nullopt);
  auto moved = run(JobKind::Move, local_ + "/x.tandemix-sftp-1-0.inprogress", drive_ + "/x");
  ASSERT_TRUE(moved);
  EXPECT_THAT(*moved, HasSubstr("Verschieben abgebrochen"));
  EXPECT_TRUE(fs::exists(local_ + "/x.tandemix-sftp-1-0.inprogress"));
  // Not even the help call was made: the name is checked before anything else.
  EXPECT_TRUE(rclone_.calls().empty());

  // The look-up still finds the drive, but the registry no longer holds it.
  const auto match = remote::RemoteMountMatch{drive_, spec_, std::string("0bScUrEd")};
  // Replaces the look-up so that the item still reaches the rclone route after the registry is
  // emptied.
  routes_.find_rclone_remote_mount = [&](const std::string& path) -> std::optional<remote::RemoteMountMatch> {
    if (path.rfind(drive_, 0) == 0) return match;
    return std::nullopt;
  };
  remote::lock_mount_registry().records().clear();
  write_file(local_ + "/a", "a");
  EXPECT_EQ(run(JobKind::Copy, local_ + "/a", drive_ + "/a"), local_ + "/a: err.remote.notOurs");
}

TEST_F(RcloneRouteTest, FailureTextMasksTheKeychainPassword) {
  TX_RERUN_IN_KEYRING_SESSION();
  // Needed for this case: with a recorded obscured password the plain text is never read and there
  // would be nothing to mask.
  register_drive(std::nullopt);
  ASSERT_TRUE(remote::save_remote_password(spec_, "pw secret"));
  rclone_.set_status(1);
  lines("ERROR : login as ann with pw secret: 401 Unauthorized\n");
  write_file(local_ + "/a", "a");
  auto failed = run(JobKind::Copy, local_ + "/a", drive_ + "/a");
  ASSERT_TRUE(failed);
  EXPECT_EQ(*failed, local_ + "/a: Direkte WebDAV-Kopie fehlgeschlagen: ERROR : login as ann with [geschützt]: 401 Unauthorized");
}

// Each route names its own protocol, for a file and for the folder it makes before a folder.
TEST_F(RcloneRouteTest, FailuresNameTheDrivesProtocol) {
  const std::pair<remote::RemoteProtocol, std::string> cases[] = {
      {remote::RemoteProtocol::Ftp, "Direkte FTP-Kopie fehlgeschlagen: ERROR : refused"},
      {remote::RemoteProtocol::FtpsExplicit, "Direkte FTPS-Kopie fehlgeschlagen: ERROR : refused"},
      {remote::RemoteProtocol::FtpsImplicit, "Direkte FTPS-Kopie fehlgeschlagen: ERROR : refused"},
      {remote::RemoteProtocol::Smb, "Direkte SMB-Kopie fehlgeschlagen: ERROR : refused"},
      {remote::RemoteProtocol::Webdav, "Direkte WebDAV-Kopie fehlgeschlagen: ERROR : refused"},
  };
  rclone_.set_status(1);
  lines("ERROR : refused\n");
  write_file(local_ + "/a", "a");
  fs::create_directories(local_ + "/f");
  for (const auto& [protocol, sentence] : cases) {
    SCOPED_TRACE(sentence);
    spec_.protocol = protocol;
    // An SMB path begins with the name of the share.
    spec_.path = protocol == remote::RemoteProtocol::Smb ? "share/files" : "files";
    register_drive(std::string("0bScUrEd"));
    EXPECT_EQ(run(JobKind::Copy, local_ + "/a", drive_ + "/a"), local_ + "/a: " + sentence);
    // For a folder the mkdir is the first to fail, so this sentence comes from its error output
    // and the copy is never started. The failed move leaves the folder in place.
    EXPECT_EQ(run(JobKind::Move, local_ + "/f", drive_ + "/f"), local_ + "/f: " + sentence);
    EXPECT_TRUE(fs::exists(local_ + "/f"));
  }
}

TEST_F(RcloneRouteTest, CancelKillsRcloneAndAMoveKeepsItsSource) {
  write_file(local_ + "/a", "a");
  // After the first line the fake sleeps, so it is still running when the cancel arrives.
  lines("NOTICE: 10%\n@sleep 30\n");
  std::thread canceller([&] {
    pid_t pid = 0;
    // Waits up to 5 seconds (500 times 10 ms) for the fake to write its process id, then cancels
    // in either case so that the job is not left waiting.
    for (int i = 0; i < 500 && pid == 0; ++i) {
      std::ifstream(fakes_ / "rclone.pid") >> pid;
      if (pid == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    cancel_.cancel();
  });
  // A cancelled move ends without an error text; the source check at the end shows that nothing
  // was deleted.
  EXPECT_EQ(run(JobKind::Move, local_ + "/a", drive_ + "/a"), std::nullopt);
  canceller.join();
  pid_t pid = 0;
  std::ifstream(fakes_ / "rclone.pid") >> pid;
  ASSERT_GT(pid, 0);
  // The process may take a moment to disappear, so up to 2 seconds are allowed.
  for (int i = 0; i < 100 && !process_gone(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(process_gone(pid));
  EXPECT_EQ(read_file(local_ + "/a"), "a");
}

}  // namespace
}  // namespace tandemix
