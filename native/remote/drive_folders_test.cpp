/*
 * Checks where the program's drive folders are made and how mount points are told from plain
 * folders. The folder tests point XDG_DATA_HOME into a temporary folder, so each starts from a
 * data folder of its own. The mount tests first rerun themselves in a private mount namespace,
 * where they mount tmpfs, bind and FUSE file systems and unmount them again.
 */
#include "remote/drive_folders.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../../tests/fakes/fake_program.h"
#include "../../tests/support/rerun_test.h"
#include "../../tests/support/scoped_env.h"

namespace tandemix::remote {
namespace {

using fakes::TempFolder;
using test_support::ScopedEnv;

// The blank in "data home" covers paths with spaces, and the data folder does not exist yet, so
// missing parents must be created too.
TEST(AppRemoteDir, CreatesRemoteAndVolumesRestrictedToTheOwner) {
  TempFolder tmp;
  ScopedEnv data("XDG_DATA_HOME", tmp.path() + "/data home");
  Result<std::string> remote = app_remote_dir();
  ASSERT_TRUE(remote) << remote.error().text();
  EXPECT_EQ(remote.value(), tmp.path() + "/data home/Tandemix/Remote");
  struct stat st {};
  ASSERT_EQ(stat(remote.value().c_str(), &st), 0);
  // The mask leaves only the permission bits; the folder is created with default permissions first
  // and gets 0700 from the chmod after it.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  Result<std::string> volumes = app_volumes_dir();
  ASSERT_TRUE(volumes) << volumes.error().text();
  EXPECT_EQ(volumes.value(), remote.value() + "/Volumes");
  EXPECT_TRUE(std::filesystem::is_directory(volumes.value()));
}

// The data folder is reached through a link and ends in "/./"; the answer must hold neither, so
// that later comparisons of paths see one spelling.
TEST(AppRemoteDir, AnswersTheCanonicalPath) {
  TempFolder tmp;
  std::filesystem::create_directory(tmp.path() + "/real");
  std::filesystem::create_directory_symlink(tmp.path() + "/real", tmp.path() + "/link");
  ScopedEnv data("XDG_DATA_HOME", tmp.path() + "/link/./");
  Result<std::string> remote = app_remote_dir();
  ASSERT_TRUE(remote);
  EXPECT_EQ(remote.value(), tmp.path() + "/real/Tandemix/Remote");
}

// The first two blockers stop app_remote_dir, whose error app_volumes_dir passes on. With the
// third, Remote is created and only the last step fails, yet the message is the same.
TEST(AppRemoteDir, FailsWithNoAppDirWhenTheFolderCannotBeMade) {
  struct Case {
    const char* name;
    const char* blocker;  // a file put where a folder must go, relative to the data folder
  };
  const Case cases[] = {
      {"file in place of the data folder", "Tandemix"},
      {"file in place of Remote", "Tandemix/Remote"},
      {"file in place of Volumes", "Tandemix/Remote/Volumes"},
  };
  for (const auto& c : cases) {
    TempFolder tmp;
    std::filesystem::path blocker = tmp.path() + "/" + c.blocker;
    std::filesystem::create_directories(blocker.parent_path());
    std::ofstream(blocker) << "x";
    ScopedEnv data("XDG_DATA_HOME", tmp.path());
    Result<std::string> volumes = app_volumes_dir();
    ASSERT_FALSE(volumes) << c.name;
    EXPECT_EQ(volumes.error().text(), "err.remote.noAppDir") << c.name;
    // The file in the way must survive: a failure may not replace what the user has there.
    EXPECT_TRUE(std::filesystem::is_regular_file(blocker)) << c.name;
  }
}

// Needs no privileges, since it only looks at paths. "/proc" differs in device from "/", while
// "/proc/self" is followed to a folder on the same device as its parent. The last case passes its
// length, 7, because the text would otherwise end at the NUL byte.
TEST(IsMountPoint, PathsOfThisMachineReadOnly) {
  TempFolder tmp;
  std::filesystem::create_directory(tmp.path() + "/plain");
  const std::pair<std::string, bool> cases[] = {
      {"/", false},  // has no parent
      {"", false},
      {tmp.path() + "/plain", false},
      {tmp.path() + "/missing", false},
      {"/proc", true},
      {"/proc/", true},
      {"/proc/self", false},  // a link into the same file system
      {std::string("/proc\0x", 7), false},
  };
  for (auto& [path, expected] : cases) EXPECT_EQ(is_mount_point(path), expected) << path;
}

// The tmpfs is recognised by its device number. The bind mount shares its parent's device, so only
// the kernel's mount-root attribute gives it away.
TEST(IsMountPoint, TmpfsBindMountAndLinkInPrivateNamespace) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  TempFolder tmp;
  const std::string disk = tmp.path() + "/disk", bound = tmp.path() + "/bound",
                    source = tmp.path() + "/source", link = tmp.path() + "/link";
  for (auto& dir : {disk, bound, source}) std::filesystem::create_directory(dir);
  std::filesystem::create_directory_symlink(disk, link);
  ASSERT_EQ(mount("none", disk.c_str(), "tmpfs", 0, "size=1m"), 0);
  ASSERT_EQ(mount(source.c_str(), bound.c_str(), nullptr, MS_BIND, nullptr), 0);
  std::filesystem::create_directory(disk + "/inner");

  EXPECT_TRUE(is_mount_point(disk));
  EXPECT_TRUE(is_mount_point(link));   // followed to the mount
  EXPECT_TRUE(is_mount_point(bound));  // same device as its parent, still a mount
  EXPECT_FALSE(is_mount_point(disk + "/inner"));
  EXPECT_FALSE(is_mount_point(source));

  // With the mounts gone, the same paths must count as plain folders again.
  ASSERT_EQ(umount2(disk.c_str(), 0), 0);
  ASSERT_EQ(umount2(bound.c_str(), 0), 0);
  EXPECT_FALSE(is_mount_point(disk));
  EXPECT_FALSE(is_mount_point(bound));
}

// A FUSE drive whose serving process is gone answers "not connected" at its root; it is still
// mounted, and only an unmount clears it.
TEST(IsMountPoint, DeadFuseDriveCountsAsMountedInPrivateNamespace) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  TempFolder tmp;
  const std::string drive = tmp.path() + "/drive";
  std::filesystem::create_directory(drive);
  int fd = open("/dev/fuse", O_RDWR | O_CLOEXEC);
  // Without the device there is no way to build a dead drive, so the test is skipped rather than
  // failed.
  if (fd < 0) GTEST_SKIP() << "no /dev/fuse";
  const std::string options =
      "fd=" + std::to_string(fd) + ",rootmode=40000,user_id=0,group_id=0";
  ASSERT_EQ(mount("test", drive.c_str(), "fuse.test", MS_NOSUID | MS_NODEV, options.c_str()), 0);
  // This is the only descriptor of the connection, so closing it ends the server's side while the
  // mount stays.
  close(fd);  // the server goes away without ever answering
  struct stat st {};
  // Confirms the precondition: were the root still to answer, the checks below would not reach the
  // ENOTCONN branch.
  ASSERT_NE(stat(drive.c_str(), &st), 0);
  ASSERT_EQ(errno, ENOTCONN);

  EXPECT_TRUE(is_mount_point(drive));
  // Below the dead root the parent fails as well, and that is what tells the mount itself from a
  // path inside it.
  EXPECT_FALSE(is_mount_point(drive + "/below"));

  ASSERT_EQ(umount2(drive.c_str(), 0), 0);
  EXPECT_FALSE(is_mount_point(drive));
}

}  // namespace
}  // namespace tandemix::remote
