// SFTP items through the copy engine: a drive registered on a plain folder, the server
// `rclone serve sftp` on 127.0.0.1, the password in a keyring of the test's own.
#include "jobs/sftp_upload_route.h"

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../../tests/support/drive_record.h"
#include "../../tests/support/keyring_session.h"
#include "../../tests/support/loopback_servers.h"
#include "jobs/copy_test_util.h"
#include "jobs/run_copy_job.h"
#include "remote/host_keys.h"
#include "remote/keychain.h"
#include "remote/remote_test_support.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using copy_test::read_file;
using copy_test::write_file;
using namespace test_support;

// Serves tmp_/files over SFTP and registers drive_, a plain local folder, as the mount of that
// server. Nothing is really mounted there, so a file that turns up under files came through the
// SFTP upload, and one under drive_ was written by an ordinary copy. Tests call start() before
// run().
class SftpUploadRouteTest : public remote::testing::RemoteDriveTest {
 protected:
  // Each switch leaves out one login piece, so a test can meet the behaviour without it. A failed
  // ASSERT in here ends only start(), not the calling test.
  void start(bool trusted = true, bool with_password = true) {
    server_ = serve_rclone_sftp(tmp_ / "files", "ann", "pw 1", make_ssh_key(tmp_ / "key", "ed25519"));
    ASSERT_TRUE(server_.ok()) << server_.log();
    spec_ = spec(remote::RemoteProtocol::Sftp, server_.port());
    if (trusted) {
      // The fingerprints are asked from the running server and accepted as they come, so the
      // server must be up first.
      auto keys = remote::remote_host_keys("127.0.0.1", server_.port());
      ASSERT_TRUE(keys) << keys.error().text();
      ASSERT_TRUE(remote::remote_trust_host("127.0.0.1", server_.port(), keys.value().fingerprints));
    }
    if (with_password) {
      ASSERT_TRUE(remote::save_remote_password(spec_, "pw 1"));
    }
    fs::create_directories(drive_);
    fs::create_directories(local_);
    register_drive_record(drive_, spec_, std::nullopt);
  }
  // Runs a job of one item and gives its error text, or nullopt when it succeeded.
  std::optional<std::string> run(JobKind kind, const std::string& src, const std::string& dst) {
    return run_copy_job(CopyJob{"job-s", kind, {JobItem{src, dst, false}}, std::nullopt}, CancelFlag(), events_.sink(),
                        routes_);
  }
  // What the run left in the remote-support folder besides known_hosts.
  std::vector<std::string> leftovers() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(support())) {
      const std::string name = e.path().filename();
      if (name != "known_hosts" && e.is_regular_file()) names.push_back(name);
    }
    return names;
  }

  BackgroundServer server_;
  remote::RemoteSpec spec_;
  const std::string drive_ = tmp_ / "drive";
  const std::string local_ = tmp_ / "local";
  // A member of its own per test, so that a single lookup can be replaced, as the refusal test
  // does with find_sftp_mount.
  CopyRoutes routes_ = program_copy_routes();
  copy_test::RecordingSink events_;
};

TEST_F(SftpUploadRouteTest, MovedFolderArrivesAndItsSourceGoesWithRisingProgress) {
  TX_RERUN_IN_KEYRING_SESSION();
  start();
  fs::create_directories(local_ + "/folder/sub");
  write_file(local_ + "/folder/a.txt", std::string(200000, 'a'));
  write_file(local_ + "/folder/sub/b.txt", "b");
  EXPECT_EQ(run(JobKind::Move, local_ + "/folder", drive_ + "/in/folder"), std::nullopt);
  EXPECT_EQ(read_file(tmp_ / "files/in/folder/a.txt"), std::string(200000, 'a'));
  EXPECT_EQ(read_file(tmp_ / "files/in/folder/sub/b.txt"), "b");
  EXPECT_FALSE(fs::exists(local_ + "/folder"));
  EXPECT_TRUE(leftovers().empty());  // askpass script and batch file removed

  const auto all = events_.events();
  // Guards the index below: with fewer than two events all[1] would read past the end.
  ASSERT_GE(all.size(), 3u);
  EXPECT_TRUE(all[1].indeterminate);  // the transfer's start, after the run's first item event
  EXPECT_EQ(all[1].current, local_ + "/folder");
  std::vector<int> percents;
  std::uint64_t files = 0;
  for (const auto& e : all) {
    if (e.transfer_percent) percents.push_back(*e.transfer_percent);
    // The count may stay the same between events but must not fall. It ends at 2, for a.txt and
    // sub/b.txt; the folders do not count.
    EXPECT_GE(e.files_done, files);
    files = e.files_done;
  }
  EXPECT_EQ(files, 2u);
  ASSERT_FALSE(percents.empty());
  EXPECT_EQ(percents.back(), 100);
  // Equal neighbours pass: 40, 40, 100 would be accepted, 40, 30, 100 would not.
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
}

// The upload leaves .TandemixUndo out, so the route answers done with skips. The move then reports
// an error although a.txt has arrived, and it deletes nothing, since the skipped file exists only
// in the source.
TEST_F(SftpUploadRouteTest, AMoveThatLeftSomethingOutKeepsItsSource) {
  TX_RERUN_IN_KEYRING_SESSION();
  start();
  fs::create_directories(local_ + "/folder/.TandemixUndo");
  write_file(local_ + "/folder/.TandemixUndo/old", "o");
  write_file(local_ + "/folder/a.txt", "a");
  auto failed = run(JobKind::Move, local_ + "/folder", drive_ + "/folder");
  ASSERT_TRUE(failed);
  EXPECT_EQ(*failed, local_ + "/folder: Verschieben abgebrochen, weil nicht alle Einträge kopiert wurden; die Quelle "
                              "wurde nicht gelöscht");
  EXPECT_EQ(read_file(tmp_ / "files/folder/a.txt"), "a");
  EXPECT_FALSE(fs::exists(tmp_ / "files/folder/.TandemixUndo"));
  EXPECT_EQ(read_file(local_ + "/folder/.TandemixUndo/old"), "o");
  EXPECT_EQ(read_file(local_ + "/folder/a.txt"), "a");
  // A copy of the same folder counts as done.
  EXPECT_EQ(run(JobKind::Copy, local_ + "/folder", drive_ + "/copy"), std::nullopt);
}

// The steps build on each other: first no password, then a password but no confirmed host key,
// then a drive that vanishes. The order matters, because each step keeps the state the one before
// left behind.
TEST_F(SftpUploadRouteTest, RefusalsBeforeAnythingIsSent) {
  TX_RERUN_IN_KEYRING_SESSION();
  start(false, false);
  write_file(local_ + "/a", "a");
  // Without a saved password the drive's mount takes the copy (here the drive folder is none).
  EXPECT_EQ(run(JobKind::Copy, local_ + "/a", drive_ + "/b"), std::nullopt);
  // The file lies in the plain folder, which shows that this item did not take the SFTP route.
  EXPECT_EQ(read_file(drive_ + "/b"), "a");
  // From here on items are routed to SFTP. The host key is still unconfirmed, yet the drive root
  // gets its own error text, because upload() builds the remote path before it looks at the
  // password or the key.
  ASSERT_TRUE(remote::save_remote_password(spec_, "pw 1"));
  // Root of the drive.
  EXPECT_EQ(run(JobKind::Copy, local_ + "/a", drive_),
            local_ + "/a: Das Stammverzeichnis des SFTP-Laufwerks kann nicht kopiert werden");
  EXPECT_EQ(run(JobKind::Copy, local_ + "/a", drive_ + "/a"),
            local_ + "/a: Der Hostschlüssel des Servers ist noch nicht bestätigt.");
  // The drive goes away between the routing and the transfer.
  int asked = 0;
  // Only the first call sees asked at 0 and gets the drive, which is enough for the routing.
  // upload() asks again, gets nullopt and stops before the host key check, which would fail here
  // too.
  routes_.find_sftp_mount = [&](const std::string&) -> std::optional<SftpDrive> {
    if (asked++ > 0) return std::nullopt;
    return SftpDrive{drive_, remote::remote_spec_json(spec_)};
  };
  EXPECT_EQ(run(JobKind::Copy, local_ + "/a", drive_ + "/a"), local_ + "/a: Dieser Ordner wurde nicht von Tandemix eingehängt.");
  EXPECT_FALSE(fs::exists(tmp_ / "files/a"));
  EXPECT_FALSE(fs::exists(tmp_ / "files/b"));
  // Every refusal comes before the askpass script is written, so there is nothing to remove.
  EXPECT_TRUE(leftovers().empty());
}

// Needs no server or keyring, as the function works on the path texts alone.
TEST(SftpRemotePath, NamesBelowTheDriveFolder) {
  EXPECT_EQ(sftp_remote_path("/nowhere/drive/a/./b", "/nowhere/drive").value(), "a/b");
  // The trailing slash adds no name, so nothing is left below the mount and the path counts as the
  // drive's root.
  EXPECT_EQ(sftp_remote_path("/nowhere/drive/", "/nowhere/drive").error().text(),
            "Das Stammverzeichnis des SFTP-Laufwerks kann nicht kopiert werden");
  // The byte 0xFF occurs in no valid UTF-8 text. The path does lie below the mount, so it is the
  // name that is refused.
  EXPECT_EQ(sftp_remote_path("/nowhere/drive/bad\xff", "/nowhere/drive").error().text(), "Ungültiger SFTP-Dateiname");
  EXPECT_EQ(sftp_remote_path("/nowhere/other", "/nowhere/drive").error().text(), "Ungültiger SFTP-Zielpfad");
}

}  // namespace
}  // namespace tandemix
