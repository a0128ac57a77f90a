/*
 * Sets real inode flags on temporary files to check their translation into BSD flag bits, then
 * checks how links, missing paths and paths with a NUL are handled.
 */
#include "platform/inode_flags.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../../tests/support/chattr.h"
#include "../../tests/support/temp_folder.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;


TEST(InodeFlags, ImmutableAndAppendOnlyProtectNoDumpDoesNot) {
  test_support::TempFolder tmp;
  // kProtectingFlags is 0x1E0006, which contains 0x20000 and 0x40000 but not 0x1, so a no-dump
  // file has a flag set and is still unprotected.
  const struct {
    const char* flag;
    std::uint32_t bsd;
    bool protects;
  } cases[] = {{"i", 0x20000, true}, {"a", 0x40000, true}, {"d", 0x1, false}};
  for (const auto& c : cases) {
    const std::string path = tmp / (std::string("f-") + c.flag);
    std::ofstream(path) << "x";
    // Setting i or a needs CAP_LINUX_IMMUTABLE and a file system that supports it; without them
    // the whole test is skipped, remaining rows included.
    if (!test_support::chattr(std::string("+") + c.flag, path)) GTEST_SKIP() << "chattr +" << c.flag << " is not possible here";
    const auto status = item_status_no_follow(path);
    // Cleared before the assertions, because a failing ASSERT leaves the test at once and an
    // immutable or append-only file cannot be deleted with the folder.
    test_support::chattr(std::string("-") + c.flag, path);
    ASSERT_TRUE(status.ok()) << c.flag;
    EXPECT_EQ(status.value().bsd_flags, c.bsd) << c.flag;
    EXPECT_EQ(status.value().is_protected(), c.protects) << c.flag;
  }
}

TEST(InodeFlags, ALinkIsReadItselfAndAMissingPathNamesItself) {
  test_support::TempFolder tmp;
  fs::create_directory(tmp / "dir");
  fs::create_directory_symlink(tmp / "dir", tmp / "link");
  const auto link = item_status_no_follow(tmp / "link");
  ASSERT_TRUE(link.ok());
  EXPECT_TRUE(link.value().is_symlink());
  // The target is a folder, so following the link would make this true.
  EXPECT_FALSE(link.value().is_dir());
  EXPECT_TRUE(item_status_no_follow(tmp / "dir").value().is_dir());
  const auto missing = item_status_no_follow(tmp / "missing");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind, IoErrorKind::NotFound);
  EXPECT_EQ(missing.error().path, tmp / "missing");
  // The length 3 keeps the NUL inside the path; without it the string would be just "a".
  EXPECT_FALSE(item_status_no_follow(std::string("a\0b", 3)).ok());
}

}  // namespace
}  // namespace tandemix
