#include "volumes/network_path.h"

#include <sys/mount.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/mountinfo.h"
#include "remote/mount_registry.h"
#include "volumes/gvfs_shares.h"
#include "../../tests/support/gvfs_session.h"
#include "../../tests/support/loopback_servers.h"
#include "../../tests/support/rerun_test.h"
#include "../../tests/support/scoped_env.h"
#include "../../tests/support/temp_folder.h"

namespace tandemix::volumes {
namespace {

namespace fs = std::filesystem;

class NetworkPathTest : public ::testing::Test {
 protected:
  void SetUp() override { remote::lock_mount_registry().records().clear(); }
  test_support::TempFolder tmp_;
  test_support::ScopedEnv data_{"XDG_DATA_HOME", tmp_.path() + "/data"};
};

// With mountinfo replaced by a text whose ids match nothing, only the table and the own-drive
// test decide.
TEST_F(NetworkPathTest, TheLongestMountPointOfTheTableDecides) {
  ScopedMountInfoOverride no_ids(std::string("1 1 0:1 / / rw - ext4 /dev/x rw\n"));
  const MountTable table = {{"/", "apfs"},
                            {"/Volumes/Share", "smbfs"},
                            {"/Volumes/Share/local", "apfs"},
                            {"/Volumes/export", "nfs"}};
  const struct {
    const char* path;
    bool network;
  } cases[] = {
      {"/Volumes/Share/a/b", true},
      {"/Volumes/Share", true},
      {"/Volumes/ShareX/a", false},
      {"/Volumes/Share/local/x", false},  // a local mount inside the share
      {"/Volumes/export/deep/er", true},
      {"/Users/ann", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_network_path(c.path, table), c.network) << c.path;
  EXPECT_FALSE(is_network_path("/Volumes/Share/a", {{"/Volumes/Share", "SMBFS"}}));  // case counts
}

TEST_F(NetworkPathTest, AnythingBelowTheOwnMountRootIsNetworkWhateverItsFileSystem) {
  const std::string drive = tmp_.path() + "/data/Tandemix/Remote/Volumes/Server";
  fs::create_directories(drive);
  EXPECT_TRUE(is_network_path(drive + "/file", {}));
  EXPECT_FALSE(is_network_path(tmp_.path() + "/data/Tandemix/Remote/Volumes", {}));
}

// The kernel's own answer: a tmpfs mounted here is found by its mount id, for a missing path
// below it too, and a network type under that id makes the path network without any table.
TEST_F(NetworkPathTest, TheTypeComesFromTheMountHoldingTheNearestExistingAncestor) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  const std::string share = tmp_.path() + "/share";
  fs::create_directory(share);
  ASSERT_EQ(mount("none", share.c_str(), "tmpfs", 0, "size=1m"), 0);
  EXPECT_EQ(fs_type_of_path(share + "/missing/deeper"), "tmpfs");
  EXPECT_EQ(fs_type_of_path(""), std::nullopt);

  const MountInfoEntry* mine = nullptr;
  const auto mounts = read_mountinfo();
  ASSERT_TRUE(mounts);
  for (const auto& entry : *mounts) {
    if (entry.mount_point == share) mine = &entry;
  }
  ASSERT_NE(mine, nullptr);
  EXPECT_FALSE(is_network_path(share + "/a", {}));
  {
    // The kernel's name, mapped as the mount table maps it.
    ScopedMountInfoOverride as_nfs(std::to_string(mine->id) + " 1 0:99 / /elsewhere rw - nfs4 host:/x rw\n");
    EXPECT_EQ(fs_type_of_path(share + "/a"), "nfs");
    EXPECT_TRUE(is_network_path(share + "/a", {}));
  }
  {
    // No line with the mount's id: the device of its files finds it.
    const std::string device = std::to_string(mine->dev_major) + ":" + std::to_string(mine->dev_minor);
    ScopedMountInfoOverride by_device("999999 1 0:99 / /x rw - ext4 /dev/x rw\n"
                                      "999998 1 " + device + " / /elsewhere rw - cifs //nas/share rw\n");
    EXPECT_EQ(fs_type_of_path(share + "/a/b"), "smbfs");
    EXPECT_TRUE(is_network_path(share + "/a/b", {}));
  }
  umount2(share.c_str(), MNT_DETACH);
}

// A real GVfs share: the path inside it has the share's type, not that of GVfs's FUSE mount,
// and counts as network with or without the mount table.
TEST_F(NetworkPathTest, InsideAGvfsShareTheShareTypeCounts) {
  TX_RERUN_IN_GVFS_SESSION();
  const std::string served = tmp_.path() + "/served";
  fs::create_directories(served + "/sub");
  const int port = test_support::free_tcp_port();
  test_support::BackgroundServer server(
      test_support::rclone_serve_request("webdav", served, "", "", port, {}, test_support::DiskChanges::ShowAtOnce),
      port, tmp_.path() + "/webdav.log");
  ASSERT_TRUE(server.ok()) << server.log();
  ASSERT_EQ(test_support::gio_mount({"dav://127.0.0.1:" + std::to_string(port) + "/"}), "");
  const std::string share = gvfs_folder() + "/dav:host=127.0.0.1,port=" + std::to_string(port) + ",ssl=false";
  ASSERT_TRUE(fs::is_directory(share + "/sub"));
  EXPECT_EQ(fs_type_of_path(share + "/sub"), "webdav");
  EXPECT_EQ(fs_type_of_path(share + "/sub/missing"), "webdav");
  EXPECT_EQ(fs_type_of_path(gvfs_folder()), "fuse.gvfsd-fuse");
  EXPECT_TRUE(is_network_path(share + "/sub", {}));
  EXPECT_TRUE(is_network_path(share + "/sub", read_mount_table()));
  EXPECT_FALSE(is_network_path(gvfs_folder(), read_mount_table()));
  EXPECT_EQ(test_support::gio_mount({"-u", share}), "");
}

}  // namespace
}  // namespace tandemix::volumes
