// Drives of SMB and FTPS servers, against Samba's smbd and vsftpd (explicit and implicit TLS) on
// 127.0.0.1, each mounted in a private mount namespace: connect, list, rename, delete,
// disconnect, and the errors of a refused login and of a server that is not there.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "../../tests/support/drive_servers.h"
#include "../../tests/support/rerun_test.h"
#include "remote/mount_remote.h"
#include "remote/remote_mounts.h"
#include "remote/remote_test_support.h"

namespace tandemix::remote {
namespace {

namespace fs = std::filesystem;
using test_support::DriveServer;
using testing::names_in;
using testing::read_text;

// Runs the same two tests once for each protocol in the list at the end, where a Server row gives
// the protocol and the suffix of the test's name. Each test starts its own DriveServer, takes the
// spec from it and mounts that. Changes go through the drive and are checked in the server's own
// folder, so a pass means that they reached the server and not only a cache.
struct Server {
  const char* name;
  RemoteProtocol protocol;
};

class ServerDriveTest : public testing::RemoteDriveTest, public ::testing::WithParamInterface<Server> {
 protected:
  // The base class sets up first; a skip here keeps the test body from running where the servers
  // cannot be started.
  void SetUp() override {
    RemoteDriveTest::SetUp();
    const std::string reason = test_support::drive_servers_unavailable();
    if (!reason.empty()) GTEST_SKIP() << reason;
  }
  // The log is named after the drive, which here carries the host as its name. Its text goes into
  // the failure messages.
  std::string mount_log() const { return read_text(support() + "/mount-127.0.0.1.log"); }
};

TEST_P(ServerDriveTest, ConnectsListsRenamesDeletesAndDisconnectsInPrivateNamespace) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  DriveServer server(GetParam().protocol, tmp_.path(), "ann", "s3cret pw");
  ASSERT_TRUE(server.ok()) << server.log();
  fs::create_directories(server.files() + "/folder/inner");
  std::ofstream(server.files() + "/folder/inner/deep.txt") << "deep";
  std::ofstream(server.files() + "/there.txt") << "there";

  auto mounted = mount_remote(server.spec(), "s3cret pw", false);
  ASSERT_TRUE(mounted) << mounted.error().text() << mount_log();
  const std::string drive = mounted.value();
  EXPECT_EQ(names_in(drive), (std::vector<std::string>{"folder", "there.txt"}));
  EXPECT_EQ(read_text(drive + "/folder/inner/deep.txt"), "deep");
  ASSERT_EQ(list_remote_mounts().size(), 1u);

  // With an error code the file calls report a failure to the test instead of throwing.
  std::error_code ec;
  fs::rename(drive + "/there.txt", drive + "/renamed.txt", ec);
  ASSERT_FALSE(ec) << ec.message();
  fs::rename(drive + "/folder", drive + "/moved folder", ec);
  ASSERT_FALSE(ec) << ec.message();
  EXPECT_EQ(names_in(server.files()), (std::vector<std::string>{"moved folder", "renamed.txt"}));
  EXPECT_EQ(read_text(server.files() + "/moved folder/inner/deep.txt"), "deep");

  EXPECT_TRUE(fs::remove(drive + "/renamed.txt", ec)) << ec.message();
  // Three entries go: the folder itself, inner and deep.txt.
  EXPECT_EQ(fs::remove_all(drive + "/moved folder", ec), 3u) << ec.message();
  EXPECT_TRUE(names_in(server.files()).empty());

  // The temporary stream closes the file at the end of this statement, before the unmount starts;
  // an open file would keep the drive busy.
  std::ofstream(drive + "/written.txt") << "from the drive";
  ASSERT_TRUE(unmount_remote(drive));
  EXPECT_EQ(read_text(server.files() + "/written.txt"), "from the drive") << "the unmount waits for the upload";
  EXPECT_TRUE(drive_folders().empty());
  EXPECT_TRUE(copy_mount_records().empty());
  EXPECT_EQ(read_text("/proc/self/mountinfo").find(volumes()), std::string::npos);
}

TEST_P(ServerDriveTest, AWrongPasswordAndAnAbsentServerHaveTheirKeysAndLeaveNoFolderInPrivateNamespace) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  DriveServer server(GetParam().protocol, tmp_.path(), "ann", "s3cret pw");
  ASSERT_TRUE(server.ok()) << server.log();
  auto wrong = mount_remote(server.spec(), "wrong", false);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().text(), "err.remote.auth") << mount_log();
  EXPECT_TRUE(drive_folders().empty());

  // The spec is taken while the server runs; after stop() it points to a port where nothing
  // answers.
  RemoteSpec absent = server.spec();
  server.stop();
  auto unreachable = mount_remote(absent, "s3cret pw", false);
  ASSERT_FALSE(unreachable);
  EXPECT_EQ(unreachable.error().text(), "err.remote.unreachable") << mount_log();
  EXPECT_TRUE(drive_folders().empty());
  EXPECT_TRUE(copy_mount_records().empty());
}

// The suffix may hold only letters, digits and underscores, a rule of GoogleTest, hence names such
// as ftpsExplicit.
INSTANTIATE_TEST_SUITE_P(Servers, ServerDriveTest,
                         ::testing::Values(Server{"smb", RemoteProtocol::Smb},
                                           Server{"ftpsExplicit", RemoteProtocol::FtpsExplicit},
                                           Server{"ftpsImplicit", RemoteProtocol::FtpsImplicit}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tandemix::remote
