/*
 * Tests eject_volume on real mounts, set apart from the machine's own volumes by running again in
 * a private mount namespace or GVfs session. The fixture's cases put a fake gio in place, choose
 * its exit status, then check the arguments it was given and whether the kernel still lists the
 * mount, which shows if the kernel's unmount ran. Made-up mountinfo lines give a tmpfs another
 * type, so the choices for network and FUSE mounts need no server. The last case runs the real
 * tools on a loop device and a WebDAV share.
 */
#include "volumes/eject_volume.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/child_process.h"
#include "platform/mountinfo.h"
#include "platform/program_paths.h"
#include "remote/mount_registry.h"
#include "volumes/gvfs_shares.h"
#include "volumes/volume_test_support.h"
#include "../../tests/fakes/fake_program.h"
#include "../../tests/support/ext4_volume.h"
#include "../../tests/support/gvfs_session.h"
#include "../../tests/support/loopback_servers.h"
#include "../../tests/support/scoped_env.h"

namespace tandemix::volumes {
namespace {

namespace fs = std::filesystem;
using namespace test_support_volumes;
using Args = std::vector<std::string>;

std::string error_of(const Status& status) { return status ? "" : status.error().text(); }

// The mount registry is shared by the whole process, so it is emptied before and after each case.
// The order of the members matters: tmp_ comes first because the others build their paths from it,
// and gio_ must exist before the override that takes its path. Destruction runs the other way
// round, so the overrides end before the folder goes.
class EjectVolumeTest : public ::testing::Test {
 protected:
  void SetUp() override { remote::lock_mount_registry().records().clear(); }
  void TearDown() override { remote::lock_mount_registry().records().clear(); }
  // The list grows during a case, which is why the latest call is read with back().
  std::vector<Args> gio_calls() {
    std::vector<Args> all;
    for (const auto& call : gio_.calls()) all.push_back(call.args);
    return all;
  }
  fakes::TempFolder tmp_;
  test_support::ScopedEnv data_{"XDG_DATA_HOME", tmp_.path() + "/data"};
  test_support::ScopedEnv home_{"HOME", tmp_.path() + "/home"};
  test_support::ScopedEnv runtime_{"XDG_RUNTIME_DIR", tmp_.path() + "/run"};
  fakes::FakeProgram gio_{tmp_.path(), "gio"};
  ScopedProgramOverride use_fake_gio_{Program::Gio, gio_.path()};
};

// Network mount points are unmounted, anything else ejected; when gio fails the kernel's
// unmount follows, and when that fails too the eject fails with its words.
TEST_F(EjectVolumeTest, GioFirstThenTheKernelsUnmount) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  const std::string user = hide_volume_roots();
  ASSERT_NE(user, "");
  const std::string media = "/media/" + user;
  ASSERT_TRUE(mount_tmpfs(media + "/Share"));
  ASSERT_TRUE(mount_tmpfs(media + "/Stick"));
  fs::create_directory(media + "/Share/sub");
  fs::create_directory(media + "/plain");
  // The kernel's list, with the tmpfs at Share claimed as an NFS mount.
  std::string table = kernel_mountinfo();
  // Added at the end because eject_volume keeps the last entry for a mount point: Share now has a
  // tmpfs line and an nfs4 line, and the nfs4 one decides.
  table += "9999 1 0:9999 / " + media + "/Share rw - nfs4 host:/export rw\n";
  ScopedMountInfoOverride claimed(table);
  // A failing gio sends the ejects that follow on to the kernel's unmount.
  gio_.set_status(2);

  // Mounts are looked up by their exact mount point, so a folder inside Share finds no entry and
  // does not inherit its nfs4 type: gio gets "-e", then plain umount is run. Its refusal leaves
  // Share mounted for the next step.
  EXPECT_EQ(error_of(eject_volume(media + "/Share/sub")),
            "err.eject.failed\x1fumount: " + media + "/Share/sub: not mounted.");  // not a mount point: local
  EXPECT_EQ(gio_calls().back(), (Args{"mount", "-e", media + "/Share/sub"}));

  EXPECT_EQ(error_of(eject_volume(media + "/Share")), "");
  EXPECT_EQ(gio_calls().back(), (Args{"mount", "-u", media + "/Share"}));
  EXPECT_FALSE(kernel_lists(media + "/Share"));

  // The path is resolved before anything else, so gio gets it without the trailing slash.
  EXPECT_EQ(error_of(eject_volume(media + "/Stick/")), "");
  EXPECT_EQ(gio_calls().back(), (Args{"mount", "-e", media + "/Stick"}));
  EXPECT_FALSE(kernel_lists(media + "/Stick"));

  gio_.set_status(0);
  ASSERT_TRUE(mount_tmpfs("/mnt/Kept"));
  EXPECT_EQ(error_of(eject_volume("/mnt/Kept")), "");  // gio succeeded: nothing else runs
  // The fake gio unmounts nothing, so a mount still listed proves that umount was not run after
  // its success.
  EXPECT_TRUE(kernel_lists("/mnt/Kept"));
}

// A FUSE mount (davfs2, sshfs made by the user) is unmounted with fusermount3, which an ordinary
// user may run on their own mounts, where umount would refuse them.
TEST_F(EjectVolumeTest, FuseMountsGoToFusermount) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  ASSERT_NE(hide_volume_roots(), "");
  ASSERT_TRUE(mount_tmpfs("/mnt/dav"));
  ASSERT_TRUE(mount_tmpfs("/mnt/ssh"));
  // Both types begin with "fuse", so both end at fusermount3, but only the first counts as a
  // network mount: its source is an https address. That gives "-u" for /mnt/dav and "-e" for
  // /mnt/ssh.
  ScopedMountInfoOverride claimed(kernel_mountinfo() + "9998 1 0:9998 / /mnt/dav rw - fuse https://h/dav rw\n" +
                                  "9999 1 0:9999 / /mnt/ssh rw - fuse.sshfs ann@h:/ rw\n");
  fakes::FakeProgram fusermount(tmp_.path(), "fusermount3");
  ScopedProgramOverride use_fake(Program::Fusermount3, fusermount.path());
  fusermount.set_status(1);
  fusermount.set_error("fusermount3: entry for /mnt/dav not found in /etc/mtab\n");
  gio_.set_status(2);
  EXPECT_EQ(error_of(eject_volume("/mnt/dav")), "err.eject.failed\x1f" "fusermount3: entry for /mnt/dav not found in /etc/mtab");
  EXPECT_EQ(gio_calls().back(), (Args{"mount", "-u", "/mnt/dav"}));  // webdav: network
  // Only the prefix is compared, since the fake still answers with its text about /mnt/dav.
  EXPECT_EQ(error_of(eject_volume("/mnt/ssh")).rfind("err.eject.failed\x1f", 0), 0u);
  EXPECT_EQ(gio_calls().back(), (Args{"mount", "-e", "/mnt/ssh"}));  // sshfs: not a network type
  const auto calls = fusermount.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].args, (Args{"-u", "/mnt/dav"}));
  EXPECT_EQ(calls[1].args, (Args{"-u", "/mnt/ssh"}));
  // The failing fake is the last step: umount is not tried after it, or this tmpfs would be gone.
  EXPECT_TRUE(kernel_lists("/mnt/dav"));
}

// The paths are refused for different reasons. "~/x" and its full form resolve but lie outside the
// roots, and so does /media; the missing folder and the empty path do not resolve; /media/<user>
// and /mnt are roots themselves, and only what lies strictly below a root is a volume.
TEST_F(EjectVolumeTest, OnlyPathsInAVolumeRootOrOnAnOwnDrive) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  const std::string user = hide_volume_roots();
  ASSERT_NE(user, "");
  fs::create_directories(tmp_ / "home/x");
  ASSERT_TRUE(mount_tmpfs("/mnt/Linked"));
  for (const std::string& path : {std::string("~/x"), tmp_ / "home/x", std::string("/media/" + user + "/missing"),
                                  std::string(""), std::string("/media"), std::string("/media/" + user + "/"),
                                  std::string("/mnt")}) {
    EXPECT_EQ(error_of(eject_volume(path)), "err.eject.invalidMount") << path;
  }
  // The refusal comes before any tool is started.
  EXPECT_TRUE(gio_calls().empty());

  // The mount on /mnt itself must survive being named as a volume.
  EXPECT_TRUE(kernel_lists("/mnt"));
  // A link into a root counts by where it leads.
  fs::create_directory_symlink("/mnt/Linked", tmp_ / "home/link");
  gio_.set_status(1);
  EXPECT_EQ(error_of(eject_volume("~/link")), "");
  EXPECT_EQ(gio_calls().back(), (Args{"mount", "-e", "/mnt/Linked"}));
  EXPECT_FALSE(kernel_lists("/mnt/Linked"));
}

// The drive lies in the data folder, outside the volume roots, so it is accepted only as an own
// drive. The path given is its subfolder: the registry record leads from there to the drive, which
// is unmounted and its record dropped, without gio.
TEST_F(EjectVolumeTest, APathBelowAnOwnDriveUnmountsThatDrive) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  const std::string drive = tmp_ / "data/Tandemix/Remote/Volumes/Server";
  fs::create_directories(drive);
  ASSERT_TRUE(mount_tmpfs(drive));
  fs::create_directory(drive + "/sub");
  {
    remote::MountRecord record;
    record.mount_path = drive;
    record.label = "Server";
    remote::lock_mount_registry().records().push_back(std::move(record));
  }
  EXPECT_EQ(error_of(eject_volume(drive + "/sub")), "");
  EXPECT_FALSE(kernel_lists(drive));
  EXPECT_TRUE(remote::lock_mount_registry().records().empty());
  EXPECT_TRUE(gio_calls().empty());
}

// A gio that cannot start ends the eject at once, unlike one that runs and fails: the kernel's
// unmount is not tried, so Stick is still mounted for the second half. There the fake gio is back
// and fails, which leads to the missing umount.
TEST_F(EjectVolumeTest, AToolThatCannotStartIsNamed) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  ASSERT_NE(hide_volume_roots(), "");
  ASSERT_TRUE(mount_tmpfs("/mnt/Stick"));
  {
    ScopedProgramOverride no_gio(Program::Gio, tmp_ / "no-such-gio");
    EXPECT_EQ(error_of(eject_volume("/mnt/Stick")).rfind("gio: ", 0), 0u);
  }
  gio_.set_status(1);
  ScopedProgramOverride no_umount(Program::Umount, tmp_ / "no-such-umount");
  EXPECT_EQ(error_of(eject_volume("/mnt/Stick")).rfind("umount: ", 0), 0u);
  EXPECT_TRUE(kernel_lists("/mnt/Stick"));
}

// The real tools: gio cannot eject a loop device ("not hot-pluggable"), so the kernel's unmount
// takes the volume and frees its loop device; a GVfs share goes through gio alone.
TEST(EjectVolumeReal, AnExt4VolumeAndAGvfsShare) {
  if (geteuid() != 0) GTEST_SKIP() << "loop devices need root";
  TX_RERUN_IN_GVFS_SESSION();
  test_support::TempFolder tmp;
  const std::string user = hide_volume_roots();
  ASSERT_NE(user, "");
  const std::string stick = "/media/" + user + "/USBSTICK";
  ASSERT_EQ(test_support::mount_ext4_volume(tmp / "stick.img", stick), "");
  ASSERT_TRUE(kernel_lists(stick));
  EXPECT_EQ(error_of(eject_volume(stick)), "");
  EXPECT_FALSE(kernel_lists(stick));
  ChildRequest losetup;
  losetup.program = "/sbin/losetup";
  losetup.args = {"-j", tmp / "stick.img"};
  const auto loops = run_child(losetup);
  ASSERT_TRUE(loops);
  // `losetup -j` lists the devices backed by the file, so empty output means the loop device was
  // freed along with the mount.
  EXPECT_EQ(loops.value().out, "");

  const std::string served = tmp / "served";
  fs::create_directories(served);
  const int port = test_support::free_tcp_port();
  test_support::BackgroundServer server(
      test_support::rclone_serve_request("webdav", served, "", "", port, {}, test_support::DiskChanges::ShowAtOnce),
      port, tmp / "webdav.log");
  ASSERT_TRUE(server.ok()) << server.log();
  ASSERT_EQ(test_support::gio_mount({"dav://127.0.0.1:" + std::to_string(port) + "/"}), "");
  const std::string share = gvfs_folder() + "/dav:host=127.0.0.1,port=" + std::to_string(port) + ",ssl=false";
  ASSERT_NE(test_support::gio_mount_list().find("dav://127.0.0.1:" + std::to_string(port)), std::string::npos);
  EXPECT_EQ(error_of(eject_volume(share)), "");
  // Asks gio's own list, because a share is not a kernel mount of its own.
  EXPECT_EQ(test_support::gio_mount_list().find("dav://127.0.0.1:" + std::to_string(port)), std::string::npos);
}

}  // namespace
}  // namespace tandemix::volumes
