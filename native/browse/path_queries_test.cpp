/*
 * Checks path_exists, navigation_root and home_dir with real folders, links and made-up drives.
 * Drives are only records put into the process-wide mount registry; the helpers mount nothing and
 * contact no server. Tests of navigation_root pass in a mount table, so the machine's own mounts
 * play no part. Where the home folder matters, HOME is replaced for a limited scope.
 */
#include "browse/path_queries.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "remote/mount_registry.h"
#include "../../tests/support/rerun_test.h"
#include "../../tests/support/scratch_dir.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;

class PathQueriesTest : public ::testing::Test {
 protected:
  void SetUp() override { chmod(root_.c_str(), 0755); }  // reachable for the unprivileged case
  // The registry outlives the fixture, so a drive left in it would change the answers of later
  // tests.
  void TearDown() override { remote::lock_mount_registry().records().clear(); }
  std::string dir(const std::string& name) {
    fs::create_directories(root_ + "/" + name);
    return root_ + "/" + name;
  }
  // Registers a drive of the program's own kind: it has a spec but no object-storage profile,
  // which leads root_of to its third stage.
  static void add_server_drive(const std::string& mount_path, const std::string& descriptor) {
    remote::MountRecord r;
    r.mount_path = mount_path;
    r.descriptor = descriptor;
    r.spec.emplace();
    r.spec->protocol = remote::RemoteProtocol::Webdav;
    remote::lock_mount_registry().records().push_back(std::move(r));
  }
  // The profile makes this an object-storage drive, and the home path is what navigation_root
  // answers for paths inside it.
  static void add_object_drive(const std::string& mount_path, const std::string& home) {
    remote::MountRecord r;
    r.mount_path = mount_path;
    r.descriptor = "s3://profile-1";
    r.home_path = home;
    r.object_storage = [] { remote::ObjectStorageProfile p; p.id = "profile-1"; return p; }();
    remote::lock_mount_registry().records().push_back(std::move(r));
  }
  testing::ScratchDir scratch_;
  const std::string root_ = scratch_.path();
};

TEST_F(PathQueriesTest, PathExistsFollowsLinksAndExpandsTheTilde) {
  const std::string home = dir("home");
  std::ofstream(home + "/x") << "x";
  fs::create_directory_symlink(dir("folder"), root_ + "/to-folder");
  fs::create_symlink(root_ + "/missing", root_ + "/dangling");
  testing::ScopedEnv scoped("HOME", home);
  // The explicit length of 6 keeps the NUL byte in the last path. A plain stat would stop there
  // and find /tmp, so the expected "false" shows that the byte is noticed.
  const std::pair<std::string, bool> cases[] = {
      {root_ + "/to-folder", true}, {root_ + "/dangling", false}, {root_ + "/missing", false},
      {"~/x", true},                {"~", true},                  {"~/nope", false},
      {std::string("/tmp\0x", 6), false},
  };
  for (const auto& [path, exists] : cases) EXPECT_EQ(path_exists(path), exists) << path;
}

TEST_F(PathQueriesTest, PathBelowAnUnsearchableFolderDoesNotExistForItsUser) {
  if (test_support::running_unprivileged()) {
    // Asked as the unprivileged user about a file that does exist; only the way to it is barred.
    test_support::answer_from_unprivileged(path_exists(test_support::unprivileged_fixture() + "/inside") ? "yes" : "no");
    return;
  }
  const std::string locked = dir("locked");
  std::ofstream(locked + "/inside") << "x";
  // Others may read the folder but not search it, so a status query on a path below it fails.
  chmod(locked.c_str(), 0644);
  const auto out = test_support::ask_unprivileged(locked);
  if (!out) GTEST_SKIP() << "needs root to switch to an unprivileged user";
  EXPECT_EQ(*out, "no");
  EXPECT_TRUE(path_exists(locked + "/inside"));  // root still can
}

TEST_F(PathQueriesTest, ObjectStorageDriveAnswersForItsPaths) {
  const std::string mount = dir("os");
  add_object_drive(mount, mount);
  std::ofstream(mount + "/local-only") << "x";  // the placeholder folder's disk content is not asked
  // The drive's own folder exists without any object behind it, while the file on disk below it
  // does not count. root_ lies outside the drive and is answered by the disk.
  EXPECT_TRUE(path_exists(mount));
  EXPECT_FALSE(path_exists(mount + "/local-only"));
  EXPECT_TRUE(path_exists(root_));
}

TEST_F(PathQueriesTest, NavigationRootTakesTheInnerOrLaterDrive) {
  const std::string outer = dir("drives/outer");
  const std::string inner = dir("drives/outer/inner");
  const std::string real = dir("drives/bbbb");
  fs::create_directory_symlink(real, root_ + "/drives/aaaa");
  add_server_drive(outer, "ftp://a@h:21");
  add_server_drive(inner, "ftp://b@h:21");
  add_server_drive(root_ + "/drives/aaaa", "ftp://c@h:21");  // same folder as the next, same length
  add_server_drive(real, "ftp://d@h:21");
  // Left empty so that the WebDAV stage finds nothing and the answers come from the registered
  // drives alone.
  const volumes::MountTable no_mounts;
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {inner + "/deep/file", inner},
      {inner, inner},
      {outer + "/other", outer},
      {real + "/x", real},
      {root_ + "/drives/aaaa/x", real},
      {root_ + "/drives/outerx", std::nullopt},
      {root_, std::nullopt},
  };
  // A path below inner also lies below outer, and the deeper drive wins. "outerx" merely begins
  // with the same letters and belongs to no drive. A path through the link aaaa is answered with
  // the real folder.
  for (const auto& [path, root] : cases) EXPECT_EQ(navigation_root(path, no_mounts), root) << path;
}

TEST_F(PathQueriesTest, NavigationRootOfObjectStorageIsItsHomeInsideElseTheCanonicalFolder) {
  const std::string mount = dir("objects");
  const std::string home = dir("objects/home");
  fs::create_directory_symlink(mount, root_ + "/objects-link");
  // The drive is registered through a link while the queries use the real path. Inside the home
  // the answer keeps the registered spelling with the link; elsewhere it is the resolved folder.
  add_object_drive(root_ + "/objects-link", root_ + "/objects-link/home");
  const volumes::MountTable no_mounts;
  const std::pair<std::string, std::string> cases[] = {
      {home + "/a/b", root_ + "/objects-link/home"},
      {home, root_ + "/objects-link/home"},
      {mount + "/elsewhere", mount},
      {mount, mount},
  };
  for (const auto& [path, root] : cases) EXPECT_EQ(navigation_root(path, no_mounts), root) << path;
}

TEST_F(PathQueriesTest, NavigationRootOfWebDavMountsComparesWholeComponents) {
  // The table alone decides, so these folders need not exist. The type is compared exactly, hence
  // "WebDAV" does not count. /mnt/dav2 shares only its first letters with /mnt/dav, and for
  // /mnt/dav/inner/x the longer of two fitting mount points wins.
  const volumes::MountTable mounts = {
      {"/mnt/dav", "webdav"}, {"/mnt/dav/inner", "webdav"}, {"/mnt/nfs", "nfs"}, {"/mnt/Dav3", "WebDAV"}};
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"/mnt/dav", "/mnt/dav"},
      {"/mnt/dav/", "/mnt/dav"},
      {"/mnt/dav/a/b", "/mnt/dav"},
      {"/mnt/dav/inner/x", "/mnt/dav/inner"},
      {"/mnt/dav2", std::nullopt},
      {"/mnt/dav2/x", std::nullopt},
      {"/mnt/nfs/x", std::nullopt},
      {"/mnt/Dav3/x", std::nullopt},
  };
  for (const auto& [path, root] : cases) EXPECT_EQ(navigation_root(path, mounts), root) << path;
}

TEST_F(PathQueriesTest, HomeDirFallsBackToTheUserDatabase) {
  passwd* entry = getpwuid(getuid());
  ASSERT_NE(entry, nullptr);
  {
    // An empty HOME counts as not set, so the folder from the user database is expected.
    testing::ScopedEnv empty("HOME", std::string());
    EXPECT_EQ(home_dir(), std::string(entry->pw_dir));
  }
  testing::ScopedEnv set("HOME", std::string("/somewhere/else"));
  // The value of HOME is returned as it stands, though nothing was created there.
  EXPECT_EQ(home_dir(), "/somewhere/else");
}

}  // namespace
}  // namespace tandemix
