/*
 * Tests the volume list with real mounts, a share in a GVfs session and drives put straight into
 * the mount registry, and tests the JSON text by itself. The tests that mount something first
 * rerun themselves in a mount namespace of their own, so the mounts have to come after that macro.
 * The registry outlives a single test, which is why the fixture empties it before and after.
 */
#include "volumes/volume_list.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/mountinfo.h"
#include "remote/mount_registry.h"
#include "volumes/gvfs_shares.h"
#include "volumes/volume_test_support.h"
#include "../../tests/support/ext4_volume.h"
#include "../../tests/support/gvfs_session.h"
#include "../../tests/support/loopback_servers.h"
#include "../../tests/support/scoped_env.h"
#include "../../tests/support/temp_folder.h"

namespace tandemix::volumes {
namespace {

namespace fs = std::filesystem;
using namespace test_support_volumes;

using Rows = std::vector<std::tuple<std::string, std::string, std::string>>;

// VolumeEntry has no comparison operator, so the entries are compared as tuples.
Rows rows(const std::vector<VolumeEntry>& entries) {
  Rows out;
  for (const auto& e : entries) out.emplace_back(e.name, e.path, e.kind);
  return out;
}

void add_object_storage_drive(const std::string& label, const std::string& path) {
  remote::MountRecord record;
  record.mount_path = path;
  record.label = label;
  record.descriptor = "s3://" + label;
  remote::ObjectStorageProfile profile;
  profile.id = label;
  record.object_storage = profile;
  // The object returned by lock_mount_registry lives until the end of this statement, so the
  // record is added before it is destroyed.
  remote::lock_mount_registry().records().push_back(std::move(record));
}

class VolumeListTest : public ::testing::Test {
 protected:
  void SetUp() override { remote::lock_mount_registry().records().clear(); }
  void TearDown() override { remote::lock_mount_registry().records().clear(); }
  test_support::TempFolder tmp_;
  // Reads tmp_ and so has to be declared after it.
  test_support::ScopedEnv data_{"XDG_DATA_HOME", tmp_.path() + "/data"};
};

// Every kind of volume at once, in its own mount namespace and GVfs session: only mount points
// and share folders are volumes, a share is network and named as GVfs names it, own drives
// follow, and the sort keeps a volume before an own drive of the same name.
TEST_F(VolumeListTest, MountPointsSharesAndOwnDrivesSortedByName) {
  if (geteuid() != 0) GTEST_SKIP() << "loop devices need root";
  TX_RERUN_IN_GVFS_SESSION();
  const std::string user = hide_volume_roots();
  // An empty name means the roots could not be hidden; going on would mount in folders the test
  // did not prepare.
  ASSERT_NE(user, "");
  const std::string media = "/media/" + user;
  const std::string run_media = "/run/media/" + user;
  ASSERT_EQ(test_support::mount_ext4_volume(tmp_ / "stick.img", media + "/USBSTICK"), "");
  ASSERT_TRUE(mount_tmpfs("/mnt/scratch"));
  ASSERT_TRUE(mount_tmpfs("/mnt/Alpha"));
  ASSERT_TRUE(mount_tmpfs(media + "/beta"));
  ASSERT_TRUE(mount_tmpfs(run_media + "/gamma"));
  // This is a real mount point and is left out for its dot; "plain" below has an ordinary name and
  // is left out because nothing is mounted on it.
  ASSERT_TRUE(mount_tmpfs(media + "/.hidden"));
  fs::create_directory(media + "/plain");

  const std::string served = tmp_ / "served";
  fs::create_directories(served);
  const int port = test_support::free_tcp_port();
  test_support::BackgroundServer server(
      test_support::rclone_serve_request("webdav", served, "", "", port, {}, test_support::DiskChanges::ShowAtOnce),
      port, tmp_ / "webdav.log");
  ASSERT_TRUE(server.ok()) << server.log();
  ASSERT_EQ(test_support::gio_mount({"dav://127.0.0.1:" + std::to_string(port) + "/"}), "");
  // The folder name contains the port, so the expected path can be built only after the port is
  // chosen. The list shows the same share as host and port.
  const std::string share = gvfs_folder() + "/dav:host=127.0.0.1,port=" + std::to_string(port) + ",ssl=false";

  add_object_storage_drive("ALPHA", tmp_ / "data/Tandemix/Remote/Volumes/ALPHA");
  const std::string address = "127.0.0.1:" + std::to_string(port);
  // The order follows the lower-cased bytes: the digits of the address come before the letters,
  // and "USBSTICK" sorts as "usbstick", after "scratch". "Alpha" and "ALPHA" have equal keys and
  // keep the order in which they were collected.
  EXPECT_EQ(rows(list_volumes()), (Rows{
                                      {address, share, "network"},
                                      {"Alpha", "/mnt/Alpha", "local"},
                                      {"ALPHA", tmp_ / "data/Tandemix/Remote/Volumes/ALPHA", "remote"},
                                      {"beta", media + "/beta", "local"},
                                      {"gamma", run_media + "/gamma", "local"},
                                      {"scratch", "/mnt/scratch", "local"},
                                      {"USBSTICK", media + "/USBSTICK", "local"},
                                  }));
  // The share is released while its server is still running, since the server object lasts until
  // the end of the test.
  EXPECT_EQ(test_support::gio_mount({"-u", share}), "");
}

// Roots that cannot be read list nothing of their own; the own drives are still there. And when
// the mount list cannot be read, nothing in a root counts as a volume.
TEST_F(VolumeListTest, UnreadableRootsOrMountListLeaveTheOwnDrives) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  // The new tmpfs has no folder for the user, so that root cannot be read; the one over /mnt can
  // be read but is empty.
  ASSERT_TRUE(mount_tmpfs("/media"));
  ASSERT_TRUE(mount_tmpfs("/mnt"));
  add_object_storage_drive("Drive", "/elsewhere/Drive");
  test_support::ScopedEnv runtime("XDG_RUNTIME_DIR", tmp_ / "no-runtime");
  EXPECT_EQ(rows(list_volumes()), (Rows{{"Drive", "/elsewhere/Drive", "remote"}}));

  ASSERT_TRUE(mount_tmpfs("/mnt/scratch"));
  // The two rows are "scratch" and "Drive". This shows that the mount is listed while the mount
  // list can be read, so its absence below comes from the override.
  EXPECT_EQ(rows(list_volumes()).size(), 2u);
  ScopedMountInfoOverride unreadable(std::nullopt);
  EXPECT_EQ(rows(list_volumes()), (Rows{{"Drive", "/elsewhere/Drive", "remote"}}));
}

TEST(VolumeEntriesJson, KeysInOrderPathsReversible) {
  EXPECT_EQ(volume_entries_json({{"St\xEF\xBF\xBD", "/mnt/St\xFF", "local"}, {"N", "/n", "network"}}),
            "[{\"name\":\"St\xEF\xBF\xBD\",\"path\":\"/mnt/St\\udcff\",\"kind\":\"local\"},"
            "{\"name\":\"N\",\"path\":\"/n\",\"kind\":\"network\"}]");
  EXPECT_EQ(volume_entries_json({}), "[]");
}

}  // namespace
}  // namespace tandemix::volumes
