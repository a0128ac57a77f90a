// Copies with really mounted drives on 127.0.0.1, in private mount namespaces: a WebDAV drive
// (`rclone serve webdav` over HTTPS), where within one drive the source is read through the
// mounted folder and after an upload the mount shows the new file at once; an SFTP drive whose
// password was not saved.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "../../tests/support/loopback_servers.h"
#include "../../tests/support/rerun_test.h"
#include "../../tests/support/scoped_env.h"
#include "jobs/copy_routes.h"
#include "jobs/copy_test_util.h"
#include "jobs/run_copy_job.h"
#include "volumes/delete_plan.h"
#include "remote/host_keys.h"
#include "remote/keychain.h"
#include "remote/mount_remote.h"
#include "remote/remote_test_support.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;
using copy_test::names_in;
using copy_test::read_file;
using copy_test::write_file;
using namespace test_support;

class MountedDriveCopyTest : public remote::testing::RemoteDriveTest {};

TEST_F(MountedDriveCopyTest, UploadShowsAtOnceAndCopiesWithinTheDriveInPrivateNamespace) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  ScopedEnv ca("RCLONE_CA_CERT", tmp_ / "cert.pem");
  ASSERT_TRUE(make_tls_certificate(tmp_.path()));
  fs::create_directories(tmp_ / "dav/in");
  write_file(tmp_ / "dav/in/old.txt", "old");
  BackgroundServer server = serve_rclone_webdav(tmp_ / "dav", "ann", "pw", tmp_.path(), DiskChanges::Cached);
  ASSERT_TRUE(server.ok()) << server.log();
  auto drive = remote::mount_remote(spec(remote::RemoteProtocol::Webdav, server.port()), "pw", false);
  ASSERT_TRUE(drive) << drive.error().text();
  EXPECT_EQ(names_in(drive.value() + "/in"), std::vector<std::string>{"old.txt"});  // listed and cached

  const CopyRoutes routes = program_copy_routes();
  const auto copy = [&](const std::string& src, const std::string& dst) {
    return run_copy_job(CopyJob{"job-m", JobKind::Copy, {JobItem{src, dst, false}}, std::nullopt}, CancelFlag(),
                        [](const JobProgress&) {}, routes);
  };
  write_file(tmp_ / "new.txt", "new");
  EXPECT_EQ(copy(tmp_ / "new.txt", drive.value() + "/in/new.txt"), std::nullopt);
  EXPECT_EQ(read_file(tmp_ / "dav/in/new.txt"), "new");
  EXPECT_EQ(names_in(drive.value() + "/in"), (std::vector<std::string>{"new.txt", "old.txt"})) << "not the cached listing";

  EXPECT_EQ(copy(drive.value() + "/in/old.txt", drive.value() + "/in/again.txt"), std::nullopt);
  EXPECT_EQ(read_file(tmp_ / "dav/in/again.txt"), "old");
  ASSERT_TRUE(remote::unmount_remote(drive.value()));
}

// A drive mounted without saving its password: the direct upload has no password to log in
// with, the sshfs mount is logged in already and takes the copies; deletes go through it too.
TEST_F(MountedDriveCopyTest, AnSftpDriveWhosePasswordWasNotSavedIsWrittenThroughItsMountInPrivateNamespace) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  BackgroundServer server = serve_rclone_sftp(tmp_ / "files", "ann", "pw", make_ssh_key(tmp_ / "host_key", "ed25519"));
  ASSERT_TRUE(server.ok()) << server.log();
  auto keys = remote::remote_host_keys("127.0.0.1", server.port());
  ASSERT_TRUE(keys) << keys.error().text();
  ASSERT_TRUE(remote::remote_trust_host("127.0.0.1", server.port(), keys.value().fingerprints));
  const remote::RemoteSpec sftp = spec(remote::RemoteProtocol::Sftp, server.port());
  auto drive = remote::mount_remote(sftp, "pw", false);
  ASSERT_TRUE(drive) << drive.error().text();
  const auto saved = remote::read_remote_password(sftp);
  ASSERT_TRUE(saved && !saved.value());

  write_file(tmp_ / "f.txt", "through the mount");
  fs::create_directories(tmp_ / "sub/deeper");
  write_file(tmp_ / "sub/deeper/g.txt", "nested");
  EXPECT_EQ(run_copy_job(CopyJob{"job-s", JobKind::Copy,
                                 {{tmp_ / "f.txt", drive.value() + "/f.txt", false},
                                  {tmp_ / "sub", drive.value() + "/sub", false}},
                                 std::nullopt},
                         CancelFlag(), [](const JobProgress&) {}, program_copy_routes()),
            std::nullopt);
  EXPECT_EQ(read_file(tmp_ / "files/f.txt"), "through the mount");
  EXPECT_EQ(read_file(tmp_ / "files/sub/deeper/g.txt"), "nested");

  volumes::DeleteEvents deleted{[](const JobProgress&) {}, [](const std::string&) {}};
  EXPECT_EQ(volumes::delete_network_paths({"job-sd", {drive.value() + "/f.txt", drive.value() + "/sub"}}, deleted),
            std::nullopt);
  EXPECT_FALSE(fs::exists(tmp_ / "files/f.txt"));
  EXPECT_FALSE(fs::exists(tmp_ / "files/sub"));
  ASSERT_TRUE(remote::unmount_remote(drive.value()));
}

}  // namespace
}  // namespace tandemix
