/*
 * Runs the Trash functions against real file systems: the test Trash home, a tmpfs and an ext4
 * volume. The fixture empties the home Trash before each test, so a name looked up there comes
 * from that test. The volume test mounts things, so it needs root and runs in a private mount
 * namespace.
 */
#include "platform/trash.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../../tests/support/ext4_volume.h"
#include "../../tests/support/rerun_test.h"
#include "../../tests/support/trash_home.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;

TX_USE_TRASH_HOME();

class TrashTest : public ::testing::Test {
 protected:
  void SetUp() override { test_support::trash_home().empty_trash(); }
  std::string trashed(const std::string& name) const {
    return test_support::trash_home().trash_files() + "/" + name;
  }
  test_support::TempFolder tmp_;
};

TEST_F(TrashTest, AnItemGoesToTheHomeTrashAndALinkGoesAsALink) {
  std::ofstream(tmp_ / "a.txt") << "a";
  fs::create_directory(tmp_ / "folder");
  // The link points to a folder that must still stand at the end, which shows that the link was
  // moved and not what it points to.
  fs::create_directory_symlink(tmp_ / "folder", tmp_ / "link");
  ASSERT_TRUE(trash_item(tmp_ / "a.txt").ok());
  ASSERT_TRUE(trash_item(tmp_ / "link").ok());
  EXPECT_FALSE(fs::exists(tmp_ / "a.txt"));
  EXPECT_TRUE(fs::is_regular_file(trashed("a.txt")));
  EXPECT_TRUE(fs::is_symlink(trashed("link")));
  EXPECT_TRUE(fs::is_directory(tmp_ / "folder"));
}

TEST_F(TrashTest, NamesThatAreNotUtf8AreTrashedAsThemselves) {
  const std::string latin = tmp_ / "d\xE9";
  // These bytes are the UTF-8 form of U+FFFD, the character that replaces invalid bytes in a lossy
  // conversion. If the Latin-1 name were converted that way on its path to GIO, this file would be
  // trashed in its place.
  const std::string lookalike = tmp_ / "d\xEF\xBF\xBD";
  std::ofstream(latin) << "latin";
  std::ofstream(lookalike) << "lookalike";
  ASSERT_TRUE(trash_item(latin).ok());
  EXPECT_FALSE(fs::exists(latin));
  EXPECT_TRUE(fs::exists(lookalike));
  EXPECT_TRUE(fs::exists(trashed("d\xE9")));
}

TEST_F(TrashTest, AMissingItemIsRefusedAsNotFound) {
  const Status status = trash_item(tmp_ / "missing");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().kind, IoErrorKind::NotFound);
}

// GIO has no Trash on tmpfs; an ext4 volume gets its own at its root.
TEST_F(TrashTest, ATmpfsVolumeHasNoTrashAndAnExt4VolumeHasItsOwn) {
  if (geteuid() != 0) GTEST_SKIP() << "loop devices need root";
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  const std::string mem = tmp_ / "mem";
  fs::create_directory(mem);
  ASSERT_EQ(mount("none", mem.c_str(), "tmpfs", 0, "size=1m"), 0);
  std::ofstream(mem + "/x") << "x";
  EXPECT_FALSE(can_trash(mem + "/x"));  // asked of an item: its folder decides
  const Status refused = trash_item(mem + "/x");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text(), "Trashing on system internal mounts is not supported");
  EXPECT_TRUE(fs::exists(mem + "/x"));
  // The folder outside the tmpfs serves as the counter-check: there the same question must be
  // answered with yes.
  std::ofstream(tmp_ / "z") << "z";
  EXPECT_TRUE(can_trash(tmp_ / "z"));

  const std::string vol = tmp_ / "vol";
  ASSERT_EQ(test_support::mount_ext4_volume(tmp_ / "vol.img", vol), "");
  std::ofstream(vol + "/y") << "y";
  EXPECT_TRUE(can_trash(vol + "/y"));
  EXPECT_TRUE(trash_item(vol + "/y").ok());
  EXPECT_TRUE(fs::exists(vol + "/.Trash-" + std::to_string(getuid()) + "/files/y"));
  // A lazy unmount detaches the volume at once, even if something still holds it open.
  umount2(vol.c_str(), MNT_DETACH);
  umount2(mem.c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace tandemix
