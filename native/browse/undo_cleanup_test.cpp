#include "browse/undo_cleanup.h"
#include "browse/undo_keep_time.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "browse/trash_with_origin.h"
#include "browse/undo_staging.h"
#include "platform/mountinfo.h"
#include "remote/mount_registry.h"
#include "../../tests/support/chattr.h"
#include "../../tests/support/ext4_volume.h"
#include "../../tests/support/rerun_test.h"
#include "../../tests/support/trash_home.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

TX_USE_TRASH_HOME();

// Sets the folder's modification time to `age_seconds` before `now`.
void age(const std::string& folder, const timespec& now, long age_seconds) {
  const timespec times[2] = {now, {now.tv_sec - age_seconds, now.tv_nsec}};
  ASSERT_EQ(utimensat(AT_FDCWD, folder.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << folder;
}

bool exists(const std::string& path) { return fs::exists(fs::symlink_status(path)); }

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class UndoCleanupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::trash_home().empty_trash();
    remote::lock_mount_registry().records().clear();
    fs::remove_all(app_base_);
    clock_gettime(CLOCK_REALTIME, &now_);
  }
  // Inside a private mount namespace: hides this machine's "/.TandemixUndo" and mounts an ext4
  // volume that the mount table lists alone; empty when that fails.
  std::string volume_alone() {
    if (exists("/.TandemixUndo") && mount("none", "/.TandemixUndo", "tmpfs", MS_RDONLY, nullptr) != 0) return "";
    const std::string vol = tmp_ / "vol";
    if (test_support::mount_ext4_volume(tmp_ / "vol.img", vol) != "") return "";
    table_.emplace("1 1 0:1 / " + vol + " rw - ext4 /dev/loop9 rw\n");
    return vol;
  }
  test_support::TempFolder tmp_;
  const std::string app_base_ = test_support::trash_home().data_home() + "/Tandemix/Undo";
  timespec now_{};
  std::optional<ScopedMountInfoOverride> table_;
};

TEST_F(UndoCleanupTest, TokenFoldersGoAtSixHundredWholeSecondsAndNotBefore) {
  const std::string base = tmp_ / "base";
  const struct {
    const char* name;
    long age;
    bool expired;
  } cases[] = {{"599", 599, false}, {"600", 600, true}, {"old", 86400, true}, {"future", -30, false}};
  for (const auto& c : cases) {
    fs::create_directories(base + "/" + c.name);
    age(base + "/" + c.name, now_, c.age);
  }
  std::ofstream(base + "/a-file") << "x";  // files directly in a base stay
  age(base + "/a-file", now_, 86400);
  fs::create_directory_symlink(base + "/old", base + "/a-link");
  Paths expected;
  for (const auto& c : cases) {
    if (c.expired) expected.push_back(base + "/" + c.name);
  }
  Paths found = expired_token_folders({base, tmp_ / "no-such-base"}, now_);
  std::sort(found.begin(), found.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);

  // A test run's shorter undo time (set at start) takes the 599-second folder too.
  set_undo_keep_time(std::chrono::seconds(3));
  found = expired_token_folders({base}, now_);
  set_undo_keep_time(std::chrono::seconds(600));
  EXPECT_EQ(found.size(), 3u);
  EXPECT_NE(std::find(found.begin(), found.end(), base + "/599"), found.end());
}

TEST_F(UndoCleanupTest, BasesAreEveryMountPointExceptNetworkAndOwnDrives) {
  const std::string own = test_support::trash_home().data_home() + "/Tandemix/Remote/Volumes/Drive";
  const volumes::MountTable mounts = {
      {"/", "ext4"}, {"/srv/disk", "ext4"}, {"/mnt/share", "nfs"}, {"/media/u/stick", "vfat"}, {own, "fuse.rclone"}};
  EXPECT_EQ(undo_bases(mounts),
            (Paths{app_base_, "/.TandemixUndo", "/media/u/stick/.TandemixUndo", "/srv/disk/.TandemixUndo"}));
}

// The whole clean-up, with the mount table replaced inside a private mount namespace, so that
// no undo folder of this machine is ever looked at.
TEST_F(UndoCleanupTest, ABaseOnAnyVolumeIsFoundAndARefusedFolderDoesNotHoldBackTheNext) {
  if (geteuid() != 0) GTEST_SKIP() << "loop devices need root";
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  const std::string vol = volume_alone();
  ASSERT_FALSE(vol.empty());

  const std::string refused = app_base_ + "/1-1";
  fs::create_directories(refused);
  std::ofstream(refused + "/0-a.txt") << "a";
  age(refused, now_, 700);
  const std::string due = vol + "/.TandemixUndo/1-2";
  fs::create_directories(due);
  std::ofstream(due + "/0-b.txt") << "b";
  age(due, now_, 600);
  const std::string young = vol + "/.TandemixUndo/1-3";
  fs::create_directories(young);
  age(young, now_, 10);

  if (!test_support::chattr("+i", refused)) GTEST_SKIP() << "chattr +i is not possible here";
  const auto answer = cleanup_expired_undo();
  test_support::chattr("-i", refused);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->rfind("Papierkorb: " + refused + "/0-a.txt: ", 0), 0u) << *answer;
  EXPECT_TRUE(exists(refused + "/0-a.txt"));
  EXPECT_FALSE(exists(due));
  // Folders without records (staged before records were kept) keep the staged names.
  EXPECT_TRUE(exists(vol + "/.Trash-0/files/0-b.txt"));
  EXPECT_TRUE(exists(young));
  EXPECT_EQ(cleanup_expired_undo(), std::nullopt);  // the refused one is no longer flagged
  EXPECT_TRUE(exists(test_support::trash_home().trash_files() + "/0-a.txt"));
  EXPECT_FALSE(exists(refused));
  umount2(vol.c_str(), MNT_DETACH);
}

// After a crash no page remembers the staging: the token folder of the dead process is found
// by its age, and each item reaches the Trash under its own name with the path it had.
TEST_F(UndoCleanupTest, AfterACrashEachItemReachesTheTrashAsIfTrashedFromWhereItWas) {
  if (geteuid() != 0) GTEST_SKIP() << "loop devices need root";
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  const std::string vol = volume_alone();
  ASSERT_FALSE(vol.empty());
  fs::create_directories(tmp_ / "home-docs");
  std::ofstream(tmp_ / "home-docs/Brief.md") << "home";
  fs::create_directories(vol + "/dir");
  std::ofstream(vol + "/dir/v.txt") << "vol";
  const auto staged = stage_delete_for_undo({tmp_ / "home-docs/Brief.md", vol + "/dir/v.txt"});
  ASSERT_TRUE(std::holds_alternative<StagedDelete>(staged)) << std::get<std::string>(staged);
  const std::string token = std::get<StagedDelete>(staged).token;
  // The folders as a process that died long ago left them.
  const std::string home_left = app_base_ + "/999999-1", vol_left = vol + "/.TandemixUndo/999999-1";
  fs::rename(app_base_ + "/" + token, home_left);
  fs::rename(vol + "/.TandemixUndo/" + token, vol_left);
  age(home_left, now_, 3600);
  age(vol_left, now_, 3600);

  EXPECT_EQ(cleanup_expired_undo(), std::nullopt);
  const std::string home_trash = test_support::trash_home().data_home() + "/Trash";
  EXPECT_EQ(read_text(home_trash + "/files/Brief.md"), "home");
  EXPECT_NE(read_text(home_trash + "/info/Brief.md.trashinfo")
                .find("\nPath=" + trash_path_escape(tmp_ / "home-docs/Brief.md") + "\n"),
            std::string::npos);
  EXPECT_EQ(read_text(vol + "/.Trash-0/files/v.txt"), "vol");
  EXPECT_NE(read_text(vol + "/.Trash-0/info/v.txt.trashinfo").find("\nPath=dir/v.txt\n"), std::string::npos);
  EXPECT_FALSE(exists(home_left));
  EXPECT_FALSE(exists(vol + "/.TandemixUndo"));
  umount2(vol.c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace tandemix
