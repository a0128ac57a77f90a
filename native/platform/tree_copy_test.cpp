/*
 * Copies small trees in a temporary folder and compares the results with the sources. One test
 * follows content, links, modes and times through a nested folder, others cover a link as the
 * source and names that are not UTF-8. The refusals run from a table that pairs each source and
 * target with the expected error and ownership flag, followed by checks that the existing items
 * were left alone.
 */
#include "platform/tree_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../../tests/support/file_bytes.h"
#include "../../tests/support/temp_folder.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;


class TreeCopyTest : public ::testing::Test {
 protected:
  test_support::TempFolder tmp_;
};

TEST_F(TreeCopyTest, AFolderComesWithItsFilesLinksModesAndTimes) {
  fs::create_directories(tmp_ / "src/sub/deeper");
  std::ofstream(tmp_ / "src/a.txt") << "alpha";
  std::ofstream(tmp_ / "src/sub/deeper/b.bin") << std::string(3 << 20, 'b');  // past one buffer
  // One link is relative and one points nowhere; both must arrive with the same text, which fails
  // if a link is resolved or followed on the way.
  fs::create_symlink("a.txt", tmp_ / "src/rel-link");
  fs::create_symlink("/nowhere/at/all", tmp_ / "src/sub/dangling");
  ::chmod((tmp_ / "src/a.txt").c_str(), 0640);
  ::chmod((tmp_ / "src/sub").c_str(), 0750);
  // Access time first, then modification time. The 500 nanoseconds show that times are not cut to
  // whole seconds.
  const timespec old[2] = {{1000000000, 0}, {1200000000, 500}};
  ::utimensat(AT_FDCWD, (tmp_ / "src/a.txt").c_str(), old, 0);
  ::utimensat(AT_FDCWD, (tmp_ / "src/sub").c_str(), old, 0);

  bool made = false;
  ASSERT_TRUE(copy_tree_exclusive(tmp_ / "src", tmp_ / "dst", &made).ok());
  EXPECT_TRUE(made);
  EXPECT_EQ(test_support::file_bytes(tmp_ / "dst/a.txt"), "alpha");
  EXPECT_EQ(fs::file_size(tmp_ / "dst/sub/deeper/b.bin"), 3u << 20);
  EXPECT_EQ(fs::read_symlink(tmp_ / "dst/rel-link"), "a.txt");
  EXPECT_EQ(fs::read_symlink(tmp_ / "dst/sub/dangling"), "/nowhere/at/all");
  struct stat file {}, folder {};
  ASSERT_EQ(::stat((tmp_ / "dst/a.txt").c_str(), &file), 0);
  ASSERT_EQ(::stat((tmp_ / "dst/sub").c_str(), &folder), 0);
  EXPECT_EQ(file.st_mode & 07777, 0640u);
  EXPECT_EQ(folder.st_mode & 07777, 0750u);
  EXPECT_EQ(file.st_mtim.tv_sec, 1200000000);
  EXPECT_EQ(file.st_mtim.tv_nsec, 500);
  // The folder's time holds only if it is set after the copy has put "deeper" inside.
  EXPECT_EQ(folder.st_mtim.tv_sec, 1200000000);
}

TEST_F(TreeCopyTest, ALinkIsCopiedAsTheLinkNotWhatItPointsTo) {
  fs::create_directory(tmp_ / "folder");
  // With a file inside the linked folder, a copy that followed the link would yield a real folder
  // and fail the checks below.
  std::ofstream(tmp_ / "folder/inside") << "x";
  fs::create_directory_symlink(tmp_ / "folder", tmp_ / "link");
  ASSERT_TRUE(copy_tree_exclusive(tmp_ / "link", tmp_ / "copy").ok());
  EXPECT_TRUE(fs::is_symlink(tmp_ / "copy"));
  EXPECT_EQ(fs::read_symlink(tmp_ / "copy"), tmp_ / "folder");
}

TEST_F(TreeCopyTest, RefusalsLeaveWhatIsThereAndSayWhoseTheTargetIs) {
  std::ofstream(tmp_ / "file") << "new";
  std::ofstream(tmp_ / "taken") << "old";
  fs::create_symlink("/nowhere", tmp_ / "dangling");
  fs::create_directories(tmp_ / "tree/sub");
  std::ofstream(tmp_ / "tree/a") << "a";
  // The pipe sits one level down, so the top folder of the copy already exists when the refusal
  // comes. That is why this case expects the flag to be true, while the pipe at the top leaves it
  // false.
  ASSERT_EQ(::mkfifo((tmp_ / "tree/sub/pipe").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((tmp_ / "pipe").c_str(), 0600), 0);

  // The code is the errno value, or 0 where the refusal is the copier's own and no system call
  // failed.
  struct Case {
    const char* fact;
    std::string source, target;
    IoErrorKind kind;
    int code;
    bool made;
  };
  const Case cases[] = {
      {"an existing file is not written over", tmp_ / "file", tmp_ / "taken", IoErrorKind::AlreadyExists, EEXIST, false},
      {"a dangling link counts as taken", tmp_ / "file", tmp_ / "dangling", IoErrorKind::AlreadyExists, EEXIST, false},
      {"a missing source makes nothing", tmp_ / "missing", tmp_ / "new1", IoErrorKind::NotFound, ENOENT, false},
      {"a pipe is refused", tmp_ / "pipe", tmp_ / "new2", IoErrorKind::Other, ENOTSUP, false},
      {"a pipe inside fails after the folder was made", tmp_ / "tree", tmp_ / "new3", IoErrorKind::Other, ENOTSUP, true},
      {"a folder into itself", tmp_ / "tree", tmp_ / "tree/sub/tree", IoErrorKind::InvalidInput, 0, false},
      {"a folder into itself by its own name", tmp_ / "tree", tmp_ / "tree/tree", IoErrorKind::InvalidInput, 0, false},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of what is expected, so a call that never writes the flag fails the
    // test.
    bool made = !c.made;
    Status copied = copy_tree_exclusive(c.source, c.target, &made);
    ASSERT_FALSE(copied.ok()) << c.fact;
    EXPECT_EQ(copied.error().kind, c.kind) << c.fact << ": " << copied.error().text_with_path();
    EXPECT_EQ(copied.error().code, c.code) << c.fact;
    EXPECT_EQ(made, c.made) << c.fact;
  }
  EXPECT_EQ(test_support::file_bytes(tmp_ / "taken"), "old");
  EXPECT_EQ(fs::read_symlink(tmp_ / "dangling"), "/nowhere");
  // Both self-copies must be refused before anything is created, or a first folder would be left
  // behind here.
  EXPECT_FALSE(fs::exists(tmp_ / "tree/sub/tree"));
  EXPECT_FALSE(fs::exists(tmp_ / "tree/tree"));
}

TEST_F(TreeCopyTest, ANameThatIsNotUtf8IsCopiedAsItself) {
  // The bytes E9 and FF are not valid UTF-8 here; the first tests the name given by the caller,
  // the second a name found while reading the folder.
  fs::create_directory(tmp_ / "d\xE9");
  std::ofstream(tmp_ / "d\xE9/f\xFF") << "bytes";
  ASSERT_TRUE(copy_tree_exclusive(tmp_ / "d\xE9", tmp_ / "c\xE9").ok());
  EXPECT_EQ(test_support::file_bytes(tmp_ / "c\xE9/f\xFF"), "bytes");
}

}  // namespace
}  // namespace tandemix
