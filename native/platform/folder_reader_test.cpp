/*
 * Runs the folder reader on real scratch folders: complete listings with entry types, by path and
 * by descriptor, then repeated reads through copied descriptors, then failures with their error
 * number and path.
 */
#include "platform/folder_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "../../tests/support/scratch_dir.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;

// Readdir order is up to the file system, so entries are compared as a map; names within one
// folder are unique, so none is lost.
std::map<std::string, unsigned char> by_name(const std::vector<FolderEntry>& entries) {
  std::map<std::string, unsigned char> out;
  for (const FolderEntry& e : entries) out.emplace(e.name, e.type);
  return out;
}

TEST(FolderReader, EveryEntryButDotsWithItsType) {
  testing::ScratchDir scratch;
  const std::string folder = scratch.path() + "/f";
  fs::create_directory(folder);
  std::ofstream(folder + "/file") << "x";
  std::ofstream(folder + "/.hidden") << "x";
  fs::create_directory(folder + "/sub");
  // The target is relative to the link's own folder, so it leads to f/sub. The listing must still
  // report DT_LNK, the type of the link itself.
  fs::create_symlink("sub", folder + "/link");
  // The byte 0xff cannot occur in UTF-8; names are plain bytes and must come back unchanged.
  const std::string odd = std::string("bad\xff") + "name";
  std::ofstream(folder + "/" + odd) << "x";

  const std::map<std::string, unsigned char> want{
      {"file", DT_REG}, {".hidden", DT_REG}, {"sub", DT_DIR}, {"link", DT_LNK}, {odd, DT_REG}};
  auto by_path = read_folder(folder);
  ASSERT_TRUE(by_path.ok()) << by_path.error().text();
  EXPECT_EQ(by_name(by_path.value()), want);
  auto by_fd = read_folder_fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), folder);
  ASSERT_TRUE(by_fd.ok());
  EXPECT_EQ(by_name(by_fd.value()), want);
  // Through a link to the folder, as opendir would.
  auto through_link = read_folder(folder + "/link");
  ASSERT_TRUE(through_link.ok());
  // The link leads to sub, which has no entries, so an empty list shows that the link was
  // followed.
  EXPECT_TRUE(through_link.value().empty());
  EXPECT_FALSE(folder_is_empty(folder));
  EXPECT_TRUE(folder_is_empty(folder + "/sub"));
}

// A copy of a descriptor shares its position: a folder its owner has partly read is still read whole.
TEST(FolderReader, ACopiedDescriptorIsReadFromTheStart) {
  testing::ScratchDir scratch;
  for (int i = 0; i < 50; ++i) std::ofstream(scratch.path() + "/f" + std::to_string(i)) << "x";
  const int fd = open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // read_folder_fd closes what it is given, so each call gets a dup and the original stays open
  // for the next one.
  auto first = read_folder_fd(dup(fd), scratch.path());  // leaves the shared position at the end
  auto second = read_folder_fd(dup(fd), scratch.path());
  close(fd);
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_EQ(first.value().size(), 50u);
  EXPECT_EQ(second.value().size(), 50u);
}

TEST(FolderReader, FailuresNameThePath) {
  testing::ScratchDir scratch;
  std::ofstream(scratch.path() + "/plain") << "x";
  // The explicit length 4 keeps the NUL and the b after it in the last path; a plain C string
  // would stop at "/a".
  const struct {
    std::string path;
    int code;
  } cases[] = {{scratch.path() + "/missing", ENOENT},
               {scratch.path() + "/plain", ENOTDIR},
               {scratch.path() + std::string("/a\0b", 4), EINVAL}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto read = read_folder(c.path);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().code, c.code);
    EXPECT_EQ(read.error().path, c.path);
    // For the path with the NUL, opendir sees only the part up to "/a", which does not exist
    // either, so the answer is still false.
    EXPECT_FALSE(folder_is_empty(c.path));
  }
  // Plays the part of a failed open: errno is set by hand and -1 handed over, and the reader must
  // take its code from there.
  errno = EACCES;
  auto refused = read_folder_fd(-1, "/somewhere");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().code, EACCES);
}

}  // namespace
}  // namespace tandemix
