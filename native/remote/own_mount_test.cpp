/*
 * Checks which paths count as the program's own drives, with the mount root moved into a temporary
 * folder. One test relies on the root alone with no records, the other on a record whose folder
 * lies outside the root.
 */
#include "remote/own_mount.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "remote/mount_registry.h"
#include "../../tests/support/scoped_env.h"
#include "../../tests/support/temp_folder.h"

namespace tandemix::remote {
namespace {

namespace fs = std::filesystem;

class OwnMountTest : public ::testing::Test {
 protected:
  // The registry outlives a single test, so it is emptied on both sides to keep records from
  // leaking between tests.
  void SetUp() override { lock_mount_registry().records().clear(); }
  void TearDown() override { lock_mount_registry().records().clear(); }
  // Members are initialised in order of declaration: the folder must exist before the variable and
  // the root path are derived from it.
  test_support::TempFolder tmp_;
  test_support::ScopedEnv data_{"XDG_DATA_HOME", tmp_.path()};
  const std::string root_ = tmp_.path() + "/Tandemix/Remote/Volumes";
};

TEST_F(OwnMountTest, EverythingBelowTheMountRootIsOwnButNotTheRootItself) {
  const struct {
    std::string path;
    bool own;
  } cases[] = {
      {root_, false},
      {root_ + "/", false},
      {root_ + "/Leftover", true},  // no record names it
      {root_ + "/Leftover/missing/file", true},
      {tmp_.path() + "/Tandemix/Remote", false},
      {root_ + "X/a", false},  // a sibling that only shares the prefix
  };
  ASSERT_FALSE(is_own_mount(root_));  // creates the root
  for (const auto& c : cases) EXPECT_EQ(is_own_mount(c.path), c.own) << c.path;
}

TEST_F(OwnMountTest, ARegisteredDriveOutsideTheRootIsOwnThroughALinkToo) {
  fs::create_directories(tmp_.path() + "/elsewhere/drive");
  fs::create_directory_symlink(tmp_.path() + "/elsewhere", tmp_.path() + "/link");
  std::FILE* file = std::fopen((tmp_.path() + "/elsewhere/drive/a.txt").c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  MountRecord record;
  record.mount_path = tmp_.path() + "/elsewhere/drive";
  // The temporary lock is released at the end of this statement, before is_own_mount copies the
  // records under the same lock.
  lock_mount_registry().records().push_back(std::move(record));
  EXPECT_TRUE(is_own_mount(tmp_.path() + "/link/drive/a.txt"));
  EXPECT_TRUE(is_own_mount(tmp_.path() + "/elsewhere/drive"));
  // "drive2" begins with the text "drive" but is a different path component, so it does not match.
  EXPECT_FALSE(is_own_mount(tmp_.path() + "/elsewhere/drive2"));
  EXPECT_FALSE(is_own_mount_canonical(tmp_.path() + "/link/drive"));  // not resolved
}

}  // namespace
}  // namespace tandemix::remote
