/*
 * Runs create_dir, create_file and rename_path on real files in a temporary folder and checks both
 * the answer and what is left on disk. The fixture points HOME and XDG_DATA_HOME into that folder
 * and empties the mount registry around each test, so no drive is registered unless the test adds
 * one. Two substitutes reach the rarer branches: replaced rename calls force the fallback, and a
 * mount record with a default profile sends the calls to object storage.
 */
#include "browse/create_rename.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "core/file_functions.h"
#include "remote/mount_registry.h"
#include "../../tests/support/scoped_env.h"
#include "../../tests/support/temp_folder.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;

std::string exists_key(const std::string& path) { return "err.exists\x1f" + path; }

// A file that cannot be opened gives an empty string instead of an error, so a match with a
// non-empty text also proves that the file exists.
std::string content(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class CreateRenameTest : public ::testing::Test {
 protected:
  void SetUp() override { remote::lock_mount_registry().records().clear(); }
  void TearDown() override { remote::lock_mount_registry().records().clear(); }
  std::string file(const std::string& name, const std::string& text) {
    std::ofstream(tmp_ / name) << text;
    return tmp_ / name;
  }
  // Declared before the two variables because members are built in this order and destroyed in
  // reverse, and both take their values from tmp_.
  test_support::TempFolder tmp_;
  test_support::ScopedEnv home_{"HOME", tmp_.path()};
  test_support::ScopedEnv data_{"XDG_DATA_HOME", tmp_.path() + "/data"};
};

TEST_F(CreateRenameTest, CreatingRefusesAnyEntryAndNamesTheFailingPath) {
  // The link's target does not exist, so a check that follows links would call the name free; the
  // entry itself must count.
  fs::create_symlink(tmp_ / "nowhere", tmp_ / "dangling");
  for (auto* create : {&create_dir, &create_file}) {
    EXPECT_EQ(create(tmp_ / "dangling"), exists_key(tmp_ / "dangling"));
    EXPECT_EQ(create(tmp_ / "missing/x"), tmp_ / "missing/x" + ": No such file or directory (os error 2)");
  }
  EXPECT_EQ(create_dir("~/x"), std::nullopt);
  EXPECT_TRUE(fs::is_directory(tmp_ / "x"));
  EXPECT_EQ(create_dir(tmp_ / "x"), exists_key(tmp_ / "x"));
}

TEST_F(CreateRenameTest, ANewFileIsEmptyWithTheUmaskApplied) {
  const mode_t before = umask(022);
  const auto created = create_file(tmp_ / "new.txt");
  // Put back before the first assertion, since a failing ASSERT returns at once and would leave
  // the umask changed for later tests. 0666 without the bits of 022 gives the 0644 expected below.
  umask(before);
  ASSERT_EQ(created, std::nullopt);
  struct stat st {};
  ASSERT_EQ(stat((tmp_ / "new.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(create_file(tmp_ / "new.txt"), exists_key(tmp_ / "new.txt"));
}

TEST_F(CreateRenameTest, RenamingNeverReplacesAndAnswersBareSystemTexts) {
  const std::string a = file("a", "a"), b = file("b", "b");
  EXPECT_EQ(rename_path(a, b), exists_key(b));
  EXPECT_EQ(rename_path(a, tmp_.path() + "//a/"), std::nullopt);  // the same path: nothing happens
  EXPECT_EQ(rename_path(tmp_ / "gone", tmp_ / "c"), "No such file or directory (os error 2)");
  EXPECT_EQ(rename_path(a, tmp_ / "c"), std::nullopt);
  EXPECT_EQ(content(tmp_ / "c"), "a");
  EXPECT_EQ(content(b), "b");
}

// A file system without exclusive renames (the system call answers EINVAL) takes the fallback.
TEST_F(CreateRenameTest, TheFallbackRefusesAnExistingFileOrFolderToo) {
  ScopedRenameCalls no_exclusive({[](const char*, const char*) {
                                    errno = EINVAL;
                                    return -1;
                                  },
                                  [](const char* from, const char* to) { return link(from, to); }});
  const std::string a = file("a", "a"), b = file("b", "b");
  // Both folders are empty, the case in which a plain rename would replace the target without an
  // error.
  fs::create_directory(tmp_ / "d1");
  fs::create_directory(tmp_ / "d2");
  EXPECT_EQ(rename_path(a, b), exists_key(b));
  EXPECT_EQ(rename_path(tmp_ / "d1", tmp_ / "d2"), exists_key(tmp_ / "d2"));
  EXPECT_EQ(content(b), "b");
  EXPECT_EQ(rename_path(a, tmp_ / "c"), std::nullopt);
  EXPECT_EQ(content(tmp_ / "c"), "a");
}

TEST_F(CreateRenameTest, ANameThatIsNotUtf8IsRenamedAsItself) {
  // A lone E9 byte is not valid UTF-8, and EF BF BD encodes the replacement character. A lossy
  // conversion would turn the first name into the second and rename the wrong file.
  file("d\xE9", "latin");
  file("d\xEF\xBF\xBD", "lookalike");
  EXPECT_EQ(rename_path(tmp_ / "d\xE9", tmp_ / "e\xE9"), std::nullopt);
  EXPECT_EQ(content(tmp_ / "e\xE9"), "latin");
  EXPECT_EQ(content(tmp_ / "d\xEF\xBF\xBD"), "lookalike");
}

// A drive whose secret cannot be had answers the keychain's error, and nothing is made in its
// (placeholder) folder.
TEST_F(CreateRenameTest, InsideAnObjectStorageDriveTheStorageAnswers) {
  fs::create_directories(tmp_ / "drive");
  remote::MountRecord record;
  record.mount_path = tmp_ / "drive";
  record.descriptor = "s3://p";
  record.object_storage = remote::ObjectStorageProfile{};
  remote::lock_mount_registry().records().push_back(std::move(record));
  const std::string missing = "err.objectStorage.profile";  // the profile has no id
  EXPECT_EQ(create_dir(tmp_ / "drive/new"), missing);
  EXPECT_EQ(create_file(tmp_ / "drive/new.txt"), missing);
  EXPECT_EQ(rename_path(tmp_ / "drive/a", tmp_ / "drive/b"), missing);
  // The folder is a real local one, so a call that fell through to the local file system would
  // have left an item here.
  EXPECT_TRUE(fs::is_empty(tmp_ / "drive"));
}

}  // namespace
}  // namespace tandemix
