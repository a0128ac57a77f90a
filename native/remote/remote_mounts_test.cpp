/*
 * Checks how registered drives are recognised from paths and how they are listed. Each fixture
 * test points XDG_DATA_HOME at its own temporary folder, registers drives through add() and then
 * queries them with the lookups or list_remote_mounts. The registry is state shared by the tests,
 * so it is emptied before and after each one. Only the listing test makes a real mount; the JSON
 * test needs neither registry nor folders.
 */
#include "remote/remote_mounts.h"

#include <sys/mount.h>

#include <filesystem>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../tests/support/drive_record.h"
#include "../../tests/support/rerun_test.h"
#include "../../tests/support/scoped_env.h"
#include "../../tests/support/temp_folder.h"
#include "remote/mount_registry.h"
#include "remote/own_mount.h"
#include "remote/rclone_remote_lookup.h"
#include "remote/sftp_mount_lookup.h"

namespace tandemix::remote {
namespace {

namespace fs = std::filesystem;
using test_support::ScopedEnv;
using test_support::TempFolder;

// Registers drives with real folders below a mount root of their own; empty registry around
// every test.
class DriveRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { lock_mount_registry().records().clear(); }
  void TearDown() override { lock_mount_registry().records().clear(); }

  // Must be the mount root that the program derives from XDG_DATA_HOME, or the is_own_mount cases
  // would test the wrong folder.
  std::string root() const { return tmp_.path() + "/data/Tandemix/Remote/Volumes"; }

  // A drive of `protocol` (none: NFS) or, with `object`, an object-storage drive at `folder`.
  std::string add(const std::string& folder, std::optional<RemoteProtocol> protocol, bool object = false) {
    return test_support::register_kind_record(folder, protocol, object);
  }

  // Declared before data_, whose initializer uses its path; members are destroyed in reverse, so
  // data_ goes while this folder object still exists.
  TempFolder tmp_;
  ScopedEnv data_{"XDG_DATA_HOME", tmp_.path() + "/data"};
};

TEST_F(DriveRegistryTest, OwnMountIsBelowTheMountRootOrAtARegisteredDrive) {
  fs::create_directories(root() + "/Leftover/sub");
  const std::string elsewhere = add(tmp_.path() + "/elsewhere/drive", RemoteProtocol::Webdav);
  // The alias reaches the registered drive by another spelling, which a comparison of the plain
  // text would miss.
  fs::create_directory_symlink(tmp_.path() + "/elsewhere", tmp_.path() + "/alias");
  // The mount root itself is no drive, but a path below it counts even when it is unregistered and
  // missing on disk. driveX begins with the text of the registered drive yet is another folder, so
  // matching must respect whole components.
  const struct {
    std::string path;
    bool own;
  } cases[] = {
      {root(), false},
      {root() + "/", false},
      {root() + "/Leftover", true},
      {root() + "/Leftover/sub", true},
      {root() + "/Unregistered", true},
      {tmp_.path() + "/data/Tandemix/Remote", false},
      {elsewhere, true},
      {elsewhere + "/inside/missing", true},
      {tmp_.path() + "/alias/drive", true},
      {tmp_.path() + "/elsewhere", false},
      {tmp_.path() + "/elsewhere/driveX", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_own_mount(c.path), c.own) << c.path;
}

TEST_F(DriveRegistryTest, LookupsAnswerTheDeepestDriveOfTheirKind) {
  const std::string outer = add(root() + "/Outer", RemoteProtocol::Webdav);
  // An SMB drive nested in a WebDAV one: inner + "/file.txt" lies below both, and the deeper mount
  // path must win.
  const std::string inner = add(outer + "/nested/Inner", RemoteProtocol::Smb);
  const std::string sftp_outer = add(root() + "/Sftp", RemoteProtocol::Sftp);
  const std::string sftp_inner = add(sftp_outer + "/deeper", RemoteProtocol::Sftp);
  add(root() + "/Objects", std::nullopt, true);
  add(root() + "/Nfs", std::nullopt);

  EXPECT_EQ(find_rclone_remote_mount(inner + "/file.txt")->mount_path, inner);
  EXPECT_EQ(find_rclone_remote_mount(inner + "/file.txt")->spec.protocol, RemoteProtocol::Smb);
  EXPECT_EQ(find_rclone_remote_mount(outer + "/nested")->mount_path, outer);
  EXPECT_EQ(find_rclone_remote_mount(outer)->mount_path, outer);
  EXPECT_FALSE(find_rclone_remote_mount(root() + "/OuterX/f"));
  for (auto other : {"/Sftp/f", "/Objects/f", "/Nfs/f"}) {
    EXPECT_FALSE(find_rclone_remote_mount(root() + other)) << other;
  }

  EXPECT_EQ(find_sftp_mount(sftp_inner + "/a/b")->mount_path, sftp_inner);
  EXPECT_EQ(find_sftp_mount(sftp_outer + "/a")->mount_path, sftp_outer);
  EXPECT_FALSE(find_sftp_mount(inner + "/f"));
}

TEST_F(DriveRegistryTest, RemoteMountsListsObjectStorageAlwaysAndServersWhileMountedInPrivateNamespace) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  const std::string mounted = add(root() + "/Mounted", RemoteProtocol::Webdav);
  add(root() + "/Vanished", RemoteProtocol::Smb);
  const std::string objects = add(root() + "/Objects", std::nullopt, true);
  // Only this folder becomes a mount point; Vanished is registered but has no mount, so the list
  // must leave it out.
  ASSERT_EQ(mount("none", mounted.c_str(), "tmpfs", 0, "size=1m"), 0);

  const auto list = list_remote_mounts();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].path, mounted);
  EXPECT_EQ(list[0].descriptor, "webdav://@Mounted:443");
  EXPECT_EQ(list[1].path, objects);
  EXPECT_EQ(list[1].home_path, objects);
  EXPECT_EQ(remote_mounts_json(list),
            R"([{"path":")" + mounted + R"(","homePath":null,"label":"Mounted","descriptor":"webdav://@Mounted:443"},)"
            R"({"path":")" + objects + R"(","homePath":")" + objects + R"(","label":"Objects","descriptor":"s3://p1"}])");
  // MNT_DETACH takes the mount out of the table at once even if it is busy, so the next list holds
  // only the object-storage drive.
  umount2(mounted.c_str(), MNT_DETACH);
  EXPECT_EQ(list_remote_mounts().size(), 1u);
}

TEST(RemoteMountsJson, PathsKeepTheirBytesInTextForm) {
  // The byte 0xE9 alone is not valid UTF-8, so it is written as the lone surrogate U+DCE9, which
  // is 0xDC00 + 0xE9, and the byte can be recovered.
  EXPECT_EQ(remote_mounts_json({{"/v/d\xe9", std::nullopt, "d", "x"}}),
            R"([{"path":"/v/d\udce9","homePath":null,"label":"d","descriptor":"x"}])");
  EXPECT_EQ(remote_mounts_json({}), "[]");
}

}  // namespace
}  // namespace tandemix::remote
