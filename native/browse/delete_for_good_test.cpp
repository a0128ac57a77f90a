#include "browse/delete_for_good.h"

#include <sys/mount.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../../tests/support/chattr.h"
#include "../../tests/support/rerun_test.h"
#include "../../tests/support/trash_home.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;

TX_USE_TRASH_HOME();

bool exists(const std::string& path) { return fs::exists(fs::symlink_status(path)); }

class DeleteForGoodTest : public ::testing::Test {
 protected:
  std::string file(const std::string& relative) {
    const std::string path = tmp_ / relative;
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "x";
    return path;
  }
  test_support::TempFolder tmp_;
};

// A folder goes with everything inside, a link as a link (its target stays), missing paths are
// skipped, and nothing goes to the Trash.
TEST_F(DeleteForGoodTest, RemovesFoldersAndLinksThemselvesAndSkipsMissingPaths) {
  file("tree/sub/deep.txt");
  const std::string outside = file("outside/kept.txt");
  fs::create_directory_symlink(tmp_ / "outside", tmp_ / "link");
  EXPECT_EQ(delete_paths_for_good({tmp_ / "gone", tmp_ / "tree", tmp_ / "link"}), std::nullopt);
  EXPECT_FALSE(exists(tmp_ / "tree"));
  EXPECT_FALSE(exists(tmp_ / "link"));
  EXPECT_TRUE(exists(outside));
  EXPECT_FALSE(exists(test_support::trash_home().trash_files() + "/tree"));
}

// Every path is checked before the first removal: one refusal and all items stay.
TEST_F(DeleteForGoodTest, ARefusedPathLeavesEveryItemInPlace) {
  const std::string first = file("first.txt");
  const std::string locked = file("locked.txt");
  const bool can_lock = test_support::chattr("+i", locked);
  const struct {
    const char* fact;
    std::vector<std::string> paths;
    std::string error;
  } cases[] = {
      {"a relative path", {first, "first.txt"}, "first.txt: Invalid argument (os error 22)"},
      {"only missing paths", {tmp_ / "gone", tmp_ / "gone too"}, tmp_.path() + "/gone: No such file or directory (os error 2)"},
      {"an item protected by a file flag", {first, locked}, can_lock ? "NEEDS_ADMIN: " + locked : ""},
  };
  for (const auto& c : cases) {
    if (c.error.empty()) continue;
    EXPECT_EQ(delete_paths_for_good(c.paths), c.error) << c.fact;
    EXPECT_TRUE(exists(first)) << c.fact;
  }
  if (can_lock) test_support::chattr("-i", locked);
}

// A drive mounted inside a deleted folder is left whole, and the answer names it.
TEST_F(DeleteForGoodTest, ADriveMountedInsideIsLeftAndNamed) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  const std::string mem = tmp_ / "tree/mem";
  fs::create_directories(mem);
  ASSERT_EQ(mount("none", mem.c_str(), "tmpfs", 0, "size=1m"), 0);
  std::ofstream(mem + "/kept.txt") << "kept";
  file("tree/gone.txt");
  const auto error = delete_paths_for_good({tmp_ / "tree"});
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find(mem), std::string::npos) << *error;
  EXPECT_TRUE(exists(mem + "/kept.txt"));
  EXPECT_FALSE(exists(tmp_ / "tree/gone.txt"));
  umount2(mem.c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace tandemix
