/*
 * Runs the replace and read functions against real files in a temporary folder and checks content,
 * permission bits, error details and leftovers. The listing helper includes dot files, so a
 * forgotten temporary sibling would show up next to the expected name. The full-disk case mounts
 * its own tiny file system to make a write fail part of the way through.
 */
#include "platform/replace_file.h"

#include <dirent.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../tests/support/rerun_test.h"
#include "../../tests/support/temp_folder.h"

namespace tandemix {
namespace {

using test_support::TempFolder;

// Skips only "." and "..", in whatever order readdir gives. A folder that cannot be opened gives
// an empty list, which fails the comparisons with one expected name.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  return names;
}

TEST(ReplaceFile, CreatesThenReplacesKeepingThePermissionBits) {
  TempFolder folder;
  const std::string file = folder / "settings.json";
  ASSERT_TRUE(replace_file_contents(file, "one").ok());
  // 0640 is neither the 0600 of OwnerOnly nor the 0644 a new file gets under the common umask 022,
  // so finding it later shows that the bits were carried over.
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  // The length 9 is spelled out because a plain literal would end at the NUL, after 3 characters.
  ASSERT_TRUE(replace_file_contents(file, std::string("two\0bytes", 9)).ok());
  EXPECT_EQ(read_file_bytes(file).value(), std::string("two\0bytes", 9));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"settings.json"});
}

// A list of trusted hosts stays the owner's alone, also where the old file was readable by all.
TEST(ReplaceFile, OwnerOnlyGivesTheOwnerAloneANewAndAReplacedFile) {
  TempFolder folder;
  const std::string file = folder / "known_hosts";
  // A fixed umask makes the modes independent of the environment the test runs in.
  const mode_t old_mask = ::umask(022);
  const auto mode_of = [&] {
    struct stat st {};
    // 07777 marks a failed stat and can never equal the expected 0600.
    return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777u;
  };
  ASSERT_TRUE(replace_file_contents(file, "one", ReplaceAccess::OwnerOnly).ok());
  EXPECT_EQ(mode_of(), 0600u);
  // Opens the old file to all readers, so that the next call has to ignore its bits rather than
  // keep them.
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  ASSERT_TRUE(replace_file_contents(file, "two", ReplaceAccess::OwnerOnly).ok());
  ::umask(old_mask);
  EXPECT_EQ(mode_of(), 0600u);
  EXPECT_EQ(read_file_bytes(file).value(), "two");
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"known_hosts"});
}

TEST(ReplaceFile, MissingFolderAndMissingFileFailWithThePath) {
  TempFolder folder;
  const auto written = replace_file_contents(folder / "absent/x.json", "x");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().code, ENOENT);
  // The error names the requested file, not the temporary sibling whose opening really failed.
  EXPECT_EQ(written.error().path, folder / "absent/x.json");
  const auto read = read_file_bytes(folder / "none");
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().code, ENOENT);
}

// A full disk fails the write half-way: the old file stays byte for byte, no temporary is left.
TEST(ReplaceFile, AFullDiskLeavesTheOldFileWhole) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  TempFolder folder;
  // The small file fits into 64 KiB; the 256 KiB written later are four times the space, so the
  // write runs out with ENOSPC before any rename.
  ASSERT_EQ(::mount("tmpfs", folder.path().c_str(), "tmpfs", 0, "size=64k"), 0);
  const std::string file = folder / "bookmarks.json";
  ASSERT_TRUE(replace_file_contents(file, "old content").ok());
  const auto written = replace_file_contents(file, std::string(256 * 1024, 'x'));
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().code, ENOSPC);
  EXPECT_EQ(read_file_bytes(file).value(), "old content");
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"bookmarks.json"});
  ::umount2(folder.path().c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace tandemix
