/*
 * Checks how a display name becomes a folder name and which folder a new drive then gets. The name
 * test is a plain table; the folder tests share a fixture that moves the data folder into a
 * temporary one and fill the mount root with files, folders or a mount to force the next
 * candidate.
 */
#include "remote/drive_names.h"

#include <sys/mount.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "../../tests/support/rerun_test.h"
#include "../../tests/support/scoped_env.h"
#include "../../tests/support/temp_folder.h"

namespace tandemix::remote {
namespace {

namespace fs = std::filesystem;
using test_support::ScopedEnv;
using test_support::TempFolder;

// The last two rows count characters, not bytes. 59 letters, two blanks and "b" are cut to 60
// characters, and the blank left at the end goes too, giving 59. 58 letters with three umlauts
// make 61 characters, so the third umlaut is dropped whole.
TEST(SanitizeVolumeName, KeepsLettersOfAnyScriptAndTurnsTheRestIntoHyphens) {
  const struct {
    std::string in;
    std::optional<std::string> out;
  } cases[] = {
      {"Server", "Server"},
      {"a/b:c", "a-b-c"},
      {"Müller Ablage", "Müller Ablage"},
      {"日本 ٣", "日本 ٣"},
      {"  padded  ", "padded"},
      {"..", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {". .hidden. .", "hidden"},
      {". . .", std::nullopt},  // would otherwise leave ".", the mount root itself
      {"tab\there", "tab-here"},
      {"x\xff", "x-"},
      {std::string(70, 'a'), std::string(60, 'a')},
      {std::string(59, 'a') + "  b", std::string(59, 'a')},      // cut, then trimmed again
      {std::string(58, 'a') + "\xc3\xa4\xc3\xb6\xc3\xbc", std::string(58, 'a') + "\xc3\xa4\xc3\xb6"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_volume_name(c.in), c.out) << c.in;
}

class CreateMountDirTest : public ::testing::Test {
 protected:
  std::string root() const { return tmp_.path() + "/data/Tandemix/Remote/Volumes"; }
  // Must stay declared before data_, whose initialiser uses its path.
  TempFolder tmp_;
  ScopedEnv data_{"XDG_DATA_HOME", tmp_.path() + "/data"};
};

TEST_F(CreateMountDirTest, ReusesAnEmptyFolderAndCountsPastOneThatHoldsFiles) {
  auto first = create_mount_dir("Server");
  ASSERT_TRUE(first) << first.error().text();
  EXPECT_EQ(first.value(), std::make_pair(root() + "/Server", std::string("Server")));
  EXPECT_EQ(create_mount_dir("Server").value().second, "Server") << "empty: reused";
  std::ofstream(root() + "/Server/file") << "x";
  auto second = create_mount_dir("Server");
  ASSERT_TRUE(second);
  EXPECT_EQ(second.value(), std::make_pair(root() + "/Server 2", std::string("Server 2")));
  // mkdir fails with EEXIST on a file too, and a file is no empty folder. With "Server" and
  // "Server 2" holding files by then, the count goes on to 4.
  std::ofstream(root() + "/Server 3") << "a file, not a folder";
  std::ofstream(root() + "/Server 2/file") << "x";
  EXPECT_EQ(create_mount_dir("Server").value().second, "Server 4");
}

// Files take every name from "S" to "S 50", so the loop runs out of candidates.
TEST_F(CreateMountDirTest, GivesUpAfterFiftyNames) {
  fs::create_directories(root());
  for (int n = 1; n <= 50; ++n) {
    std::ofstream(root() + (n == 1 ? "/S" : "/S " + std::to_string(n))) << "taken";
  }
  auto none = create_mount_dir("S");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text(), "err.remote.mountDir");
}

// A file blocks the data folder, so the error of app_volumes_dir must come through unchanged.
TEST_F(CreateMountDirTest, FailsWithNoAppDirWithoutAMountRoot) {
  std::ofstream(tmp_.path() + "/data") << "a file where the data folder belongs";
  auto none = create_mount_dir("S");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text(), "err.remote.noAppDir");
}

// The fresh tmpfs is empty, so emptiness alone would let the folder be reused and a second drive
// be mounted over the first.
TEST_F(CreateMountDirTest, SkipsAnEmptyFolderThatIsAMountPointInPrivateNamespace) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  fs::create_directories(root() + "/Server");
  ASSERT_EQ(mount("none", (root() + "/Server").c_str(), "tmpfs", 0, "size=1m"), 0);
  auto next = create_mount_dir("Server");
  ASSERT_TRUE(next);
  EXPECT_EQ(next.value().second, "Server 2");
  umount2((root() + "/Server").c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace tandemix::remote
