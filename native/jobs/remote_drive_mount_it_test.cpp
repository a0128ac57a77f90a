// Copies with a really mounted WebDAV drive (`rclone serve webdav` over HTTPS on 127.0.0.1), in
// private mount namespaces: within one drive the source is read through the mounted folder, and
// after an upload the mount shows the new file at once.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "../../tests/support/loopback_servers.h"
#include "../../tests/support/rerun_test.h"
#include "../../tests/support/scoped_env.h"
#include "jobs/copy_routes.h"
#include "jobs/copy_test_util.h"
#include "jobs/run_copy_job.h"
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

}  // namespace
}  // namespace tandemix
