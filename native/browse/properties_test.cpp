/*
 * Runs get_properties, serialize_properties and set_permissions against real files in a temporary
 * folder. Most checks go through props, which parses the JSON text, and counts, which picks out
 * four numbers to compare in one step. The mount registry is shared between tests, so the fixture
 * empties it before and after each one. The last test needs two processes: a privileged one builds
 * the files and a second one, run as another user, reports what it sees.
 */
#include "browse/properties.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "../../tests/support/rerun_test.h"
#include "../../tests/support/scoped_env.h"
#include "../../tests/support/temp_folder.h"
#include "browse/owner_names.h"
#include "remote/mount_registry.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The temporary stream is closed at the end of the statement, so the content is in the file before
// the next call reads its size or sets its times.
void write_file(const std::string& path, const std::string& content) { std::ofstream(path) << content; }

class PropertiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chmod(tree_.path().c_str(), 0755);  // reachable for the unprivileged cases
    remote::lock_mount_registry().records().clear();
  }
  void TearDown() override { remote::lock_mount_registry().records().clear(); }
  // The answer as the page receives it.
  json props(const std::string& path) {
    auto p = get_properties(path);
    // The error text is evaluated only when the check fails, so error() is not called on a
    // successful result.
    EXPECT_TRUE(p.ok()) << p.error().text();
    return p.ok() ? json::parse(serialize_properties(p.value())) : json();
  }
  // size, fileCount, dirCount and unreadable of the answer.
  static json counts(const json& p) { return {p["size"], p["fileCount"], p["dirCount"], p["unreadable"]}; }

  test_support::TempFolder tree_;
  // Declared after tree_ because its value is built from it. It also moves the program's mount
  // root into the temporary folder, which the drive test relies on.
  test_support::ScopedEnv data_{"XDG_DATA_HOME", tree_ / "data"};
};

TEST_F(PropertiesTest, AFileAnswersEveryKeyInThePagesOrder) {
  const std::string file = tree_ / "notes.TXT";
  write_file(file, "hello");
  chmod(file.c_str(), 0644);
  // Access time comes first, modification time second. The two differ by a second so that a mix-up
  // of the fields would show.
  const timespec times[2] = {{1700000001, 0}, {1700000002, 0}};
  utimensat(AT_FDCWD, file.c_str(), times, 0);
  auto p = get_properties(file);
  ASSERT_TRUE(p.ok());
  const std::string text = serialize_properties(p.value());
  const json j = json::parse(text);
  // nlohmann sorts keys on parsing; the text keeps the page's order.
  std::size_t last = 0;
  for (const char* key : {"path", "name", "kind", "isDir", "isSymlink", "symlinkTarget", "size", "fileCount",
                          "dirCount", "unreadable", "mtime", "btime", "atime", "owner", "group", "uid", "gid",
                          "mode", "modeStr"}) {
    // The quotes and the colon are part of the search, so "mode" does not match inside "modeStr".
    // The opening brace takes offset 0, which puts even the first key behind the initial value of
    // last.
    const std::size_t at = text.find("\"" + std::string(key) + "\":");
    ASSERT_NE(at, std::string::npos) << key;
    EXPECT_GT(at, last) << key;
    last = at;
  }
  EXPECT_EQ(j.size(), 19u);
  EXPECT_EQ(j["path"], file);
  EXPECT_EQ(j["name"], "notes.TXT");
  EXPECT_EQ(j["kind"], "Textdokument");  // the extension lower-cased
  EXPECT_EQ(j["symlinkTarget"], nullptr);
  EXPECT_EQ(counts(j), json({5, 0, 0, 0}));
  // 33188 is octal 0100644: the regular-file type bits together with the permissions 0644.
  EXPECT_EQ(j["mode"], 33188);
  EXPECT_EQ(j["modeStr"], "rw-r--r--");
  EXPECT_EQ(j["atime"], 1700000001);
  EXPECT_EQ(j["mtime"], 1700000002);
  EXPECT_EQ(j["uid"], getuid());
  EXPECT_EQ(j["owner"], user_name_for_uid(getuid()));
}

TEST_F(PropertiesTest, LinksAreDescribedByTheirTargetAndOnlyFoldersAreCounted) {
  fs::create_directory(tree_ / "folder");
  write_file(tree_ / "folder/a", "abc");
  fs::create_directory_symlink(tree_ / "folder", tree_ / "to-folder");
  fs::create_symlink("nowhere/at/all", tree_ / "dangling");
  fs::create_directory(tree_ / "empty");
  // Negative seconds lie before 1970; the answer must turn them into 0.
  const timespec old[2] = {{-100000, 0}, {-100000, 0}};
  utimensat(AT_FDCWD, (tree_ / "empty").c_str(), old, 0);

  const json to_folder = props(tree_ / "to-folder");
  EXPECT_EQ(json({to_folder["isDir"], to_folder["isSymlink"], to_folder["kind"], to_folder["symlinkTarget"]}),
            json({true, true, "Symlink", tree_ / "folder"}));
  // A link to a folder is not walked, so its counts are null although the folder holds a file.
  EXPECT_EQ(counts(to_folder), json({nullptr, nullptr, nullptr, 0}));

  const json dangling = props(tree_ / "dangling");
  EXPECT_EQ(json({dangling["isDir"], dangling["isSymlink"], dangling["symlinkTarget"]}),
            json({false, true, "nowhere/at/all"}));
  EXPECT_EQ(counts(dangling), json({14, 0, 0, 0})) << "the link's own length";

  const json empty = props(tree_ / "empty");
  EXPECT_EQ(counts(empty), json({0, 0, 0, 0}));
  EXPECT_EQ(empty["mtime"], 0) << "before 1970";
  EXPECT_EQ(empty["kind"], "Ordner");
}

TEST_F(PropertiesTest, AFolderCountsEverythingBelowItExactly) {
  const std::string root = tree_ / "tree";
  fs::create_directories(root + "/sub/deeper");
  fs::create_directory(root + "/other");
  write_file(root + "/a", "123");
  write_file(root + "/sub/b", "12345");
  write_file(root + "/sub/deeper/c", "1234567");
  fs::create_symlink("sub/b", root + "/link");  // counted as a file of 5 bytes (its own length)
  fs::create_directory_symlink(root + "/sub", root + "/sub-link");  // not entered
  const json p = props(root);
  // Size is the three files plus the target lengths of both links: 3 + 5 + 7 + 5 and the length of
  // the path to sub. The five files are a, b, c and the two links; the three folders are sub,
  // deeper and other.
  EXPECT_EQ(counts(p), json({3 + 5 + 7 + 5 + std::string(root + "/sub").size(), 5, 3, 0}));
  EXPECT_EQ(p["isSymlink"], false);
}

// The program's own drives stay closed: a registered drive and whatever lies in the mount root
// count as folders, their contents are never walked; the drive itself answers no counts.
TEST_F(PropertiesTest, DrivesOfTheProgramAreCountedButNotEntered) {
  const std::string root = tree_ / "tree";
  fs::create_directories(root + "/drive/inside");
  // These ten bytes would appear in the size if the walk entered the drive.
  write_file(root + "/drive/inside/remote-file", "xxxxxxxxxx");
  remote::MountRecord record;
  record.mount_path = root + "/drive";
  // The registry lock lasts only for this statement. It has to be released before props, because
  // counting a folder takes the same lock.
  remote::lock_mount_registry().records().push_back(std::move(record));
  EXPECT_EQ(counts(props(root)), json({0, 0, 1, 0}));
  EXPECT_EQ(counts(props(root + "/drive")), json({nullptr, nullptr, nullptr, 0}));

  const std::string volumes = tree_ / "data/Tandemix/Remote/Volumes";
  // Nothing here is registered, so leftover can only be recognised by its place directly in the
  // mount root.
  fs::create_directories(volumes + "/leftover/sub");
  write_file(volumes + "/leftover/sub/file", "abc");
  // Tandemix, Remote, Volumes and leftover; nothing inside leftover.
  EXPECT_EQ(counts(props(tree_ / "data")), json({0, 0, 4, 0}));
  EXPECT_EQ(counts(props(volumes + "/leftover")), json({nullptr, nullptr, nullptr, 0}));
}

TEST_F(PropertiesTest, AMissingPathNamesItself) {
  auto missing = get_properties(tree_ / "missing");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text(), tree_ / "missing: No such file or directory (os error 2)");
  // HOME points at the temporary folder for the rest of the test, so the tilde expands to a known
  // place and the answer carries the expanded path.
  test_support::ScopedEnv home("HOME", tree_.path());
  write_file(tree_ / "at-home", "x");
  EXPECT_EQ(props("~/at-home")["path"], tree_ / "at-home");
}

TEST_F(PropertiesTest, SetPermissionsKeepsOnlyThePermissionBitsAndFollowsALink) {
  const std::string file = tree_ / "f";
  write_file(file, "x");
  fs::create_symlink(file, tree_ / "link");
  // The first mode carries file type bits that have to be dropped, and the link case must change
  // the file behind it. Mode 0 does not hinder the check, as stat needs no permission on the file
  // itself.
  const std::pair<std::string, std::uint32_t> cases[] = {
      {file, 0100644}, {file, 0755}, {tree_ / "link", 0600}, {file, 07777}, {file, 0}};
  for (const auto& [path, mode] : cases) {
    ASSERT_TRUE(set_permissions(path, mode).ok()) << path << " " << mode;
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode & 07777) << path << " " << mode;
  }
  // lstat looks at the link, whose own mode on Linux stays 0777 whatever is done to its target.
  struct stat link {};
  lstat((tree_ / "link").c_str(), &link);
  EXPECT_EQ(link.st_mode & 0777, 0777u) << "the link itself is unchanged";
  const Status missing = set_permissions(tree_ / "missing", 0644);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text(), tree_ / "missing: No such file or directory (os error 2)");
}

// Run as user 65534: a folder it cannot read counts once as a folder and once as unreadable;
// a file of root's keeps its mode.
TEST_F(PropertiesTest, WhatAnotherUserCannotReadOrChangeIsReportedAsSuch) {
  // This branch runs in the second process: it works on the files built by the first one, hands
  // back its answer and leaves before the set-up below.
  if (test_support::running_unprivileged()) {
    const std::string root = test_support::unprivileged_fixture();
    auto p = get_properties(root + "/tree");
    const Status changed = set_permissions(root + "/roots-file", 0777);
    // dump() without an indent gives one line, with newlines inside texts escaped, so the first
    // newline separates the properties from the result of the mode change.
    test_support::answer_from_unprivileged(
        (p.ok() ? json::parse(serialize_properties(p.value())).dump() : p.error().text()) + "\n" +
        (changed.ok() ? "changed" : changed.error().text()));
    return;
  }
  fs::create_directories(tree_ / "tree/closed");
  write_file(tree_ / "tree/closed/secret", "xxxx");
  write_file(tree_ / "tree/open", "12");
  // Modes are set explicitly so that the umask has no say: tree can be entered and listed by
  // anyone, closed only by its owner.
  chmod((tree_ / "tree").c_str(), 0755);
  chmod((tree_ / "tree/open").c_str(), 0644);
  chmod((tree_ / "tree/closed").c_str(), 0700);
  write_file(tree_ / "roots-file", "r");
  chmod((tree_ / "roots-file").c_str(), 0644);
  const auto seen = test_support::ask_unprivileged(tree_.path());
  if (!seen) GTEST_SKIP() << "needs root to switch to an unprivileged user";
  const auto newline = seen->find('\n');
  ASSERT_NE(newline, std::string::npos) << *seen;
  // Two bytes and one file come from open. closed gives one folder and one unreadable entry, and
  // the file inside it stays unseen.
  EXPECT_EQ(counts(json::parse(seen->substr(0, newline))), json({2, 1, 1, 1}));
  EXPECT_EQ(seen->substr(newline + 1), tree_ / "roots-file: Operation not permitted (os error 1)");
  struct stat st {};
  stat((tree_ / "roots-file").c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

}  // namespace
}  // namespace tandemix
