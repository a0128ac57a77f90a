/*
 * Stages items in an undo folder, trashes them under a different original path and reads the moved
 * files and their records back from the Trash. The main points are that name and record come from
 * the original path and not from the staged one, and that a clash or an overlong name still gives
 * a matching pair in files/ and info/. Most tests read the home Trash, which is emptied before
 * each; the last one mounts volumes of its own and needs root.
 */
#include "browse/trash_with_origin.h"

#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "core/path_text.h"
#include "platform/child_process.h"
#include "platform/program_paths.h"
#include "../../tests/support/ext4_volume.h"
#include "../../tests/support/rerun_test.h"
#include "../../tests/support/trash_home.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;

TX_USE_TRASH_HOME();

// A file that cannot be opened reads as empty text, so a missing file shows up as a failed
// comparison.
std::string read_text(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> names;
  std::error_code ec;
  // With the error code a missing folder gives an empty set instead of an exception.
  for (const auto& entry : fs::directory_iterator(folder, ec)) names.insert(entry.path().filename());
  return names;
}

// The Path= line of a Trash record.
std::string path_line(const std::string& info) {
  // The value is returned still percent-encoded. The fallback "(none)" cannot be mistaken for an
  // encoded path, since parentheses would be escaped.
  std::istringstream lines(read_text(info));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Path=", 0) == 0) return line.substr(5);
  }
  return "(none)";
}

class TrashWithOriginTest : public ::testing::Test {
 protected:
  void SetUp() override { test_support::trash_home().empty_trash(); }
  // The staged name differs from the original's name in the tests, so a Trash entry named after
  // the wrong one is noticed.
  std::string staged(const std::string& name, const std::string& content) {
    fs::create_directories(tmp_ / "undo");
    const std::string path = tmp_ / ("undo/" + name);
    std::ofstream(path) << content;
    return path;
  }
  // The home Trash. Items from tmp_ land here only while tmp_ and the data home are on the same
  // file system; otherwise trash_with_origin picks a Trash on the item's own volume.
  const std::string trash_ = test_support::trash_home().data_home() + "/Trash";
  test_support::TempFolder tmp_;
};

TEST_F(TrashWithOriginTest, TheItemTakesItsOriginalNameAndPathAndAClashGetsANumber) {
  // Docs is never created: the original path is only text for the name and the record, and need
  // not exist.
  const std::string original = tmp_ / "Docs/Brief 100%.md";
  ASSERT_TRUE(trash_with_origin(staged("0-Brief 100%.md", "first"), original).ok());
  // The first record already holds the plain name, so creating the second one fails as existing
  // and the loop goes on to n = 2. The number follows the extension, giving "Brief 100%.md.2".
  ASSERT_TRUE(trash_with_origin(staged("1-Brief 100%.md", "second"), original).ok());
  EXPECT_EQ(names_in(trash_ + "/files"), (std::set<std::string>{"Brief 100%.md", "Brief 100%.md.2"}));
  EXPECT_EQ(read_text(trash_ + "/files/Brief 100%.md"), "first");
  EXPECT_EQ(read_text(trash_ + "/files/Brief 100%.md.2"), "second");
  EXPECT_EQ(path_line(trash_ + "/info/Brief 100%.md.trashinfo"), trash_path_escape(original));
  // A byte outside the unreserved set becomes its two hex digits, valid UTF-8 or not: space is
  // %20, the percent sign %25 and the byte E9 %E9, while "~" and "/" stay.
  EXPECT_EQ(trash_path_escape("/a b/%/\xE9~x"), "/a%20b/%25/%E9~x");
  const std::string record = read_text(trash_ + "/info/Brief 100%.md.2.trashinfo");
  EXPECT_EQ(record.rfind("[Trash Info]\nPath=", 0), 0u) << record;
  EXPECT_NE(record.find("\nDeletionDate="), std::string::npos) << record;
  EXPECT_EQ(names_in(tmp_ / "undo"), std::set<std::string>{});

  // The desktop's own tool (through its Trash service on a bus of its own) reads the record.
  Result<ChildRequest> gio = request_for(Program::Gio);
  // The checks above have run by now; a skip only leaves out the reading by the desktop's tool.
  if (!gio || !fs::exists("/usr/bin/dbus-run-session")) GTEST_SKIP() << "gio or dbus-run-session missing";
  ChildRequest list;
  list.program = "/usr/bin/dbus-run-session";
  list.args = {"--", gio.value().program, "trash", "--list"};
  // Both variables point gio at the test's Trash; otherwise it would list the one of the user
  // running the tests.
  list.env = {{"HOME", test_support::trash_home().home()}, {"XDG_DATA_HOME", test_support::trash_home().data_home()}};
  list.timeout = std::chrono::seconds(30);
  const Result<ChildOutcome> listed = run_child(list);
  ASSERT_TRUE(listed);
  ASSERT_TRUE(listed.value().succeeded()) << listed.value().err;
  // The listing shows the decoded path, so this also proves that "100%25" in the record is read
  // back as "100%".
  EXPECT_NE(listed.value().out.find("\t" + original + "\n"), std::string::npos) << listed.value().out;
}

TEST_F(TrashWithOriginTest, ANameAtTheLimitIsCutSoThatItsRecordFits) {
  // 127 two-byte characters and one more byte: 255 bytes, the longest name a file can have.
  std::string longest;
  for (int i = 0; i < 127; ++i) longest += "\xC3\xA9";
  longest += "x";
  ASSERT_EQ(longest.size(), 255u);
  const std::string original = tmp_ / longest;
  // The first name has 255 - 10 = 245 bytes of room, which whole two-byte characters fill to 244.
  // The second loses two more to ".2": 243 bytes of room, cut to 242, and 244 again with the
  // suffix.
  ASSERT_TRUE(trash_with_origin(staged("0-long", "first"), original).ok());
  ASSERT_TRUE(trash_with_origin(staged("1-long", "second"), original).ok());
  const std::set<std::string> names = names_in(trash_ + "/files");
  ASSERT_EQ(names.size(), 2u);
  for (const std::string& name : names) {
    EXPECT_LE(name.size() + std::string(".trashinfo").size(), 255u) << name;
    EXPECT_EQ(lossy_text(name), name) << "no character cut in two";
    // Only the entry's name is cut; the record keeps the full original, so both items can be
    // restored under the long name.
    EXPECT_EQ(path_line(trash_ + "/info/" + name + ".trashinfo"), trash_path_escape(original));
  }
}

TEST_F(TrashWithOriginTest, ALinkGoesAsALinkAndItsTargetStays) {
  fs::create_directories(tmp_ / "undo");
  fs::create_directory(tmp_ / "target");
  std::ofstream(tmp_ / "target/inside") << "x";
  // The link points to a folder with content, so a move that followed it would take the folder and
  // its file away.
  fs::create_directory_symlink(tmp_ / "target", tmp_ / "undo/0-link");
  const Status trashed = trash_with_origin(tmp_ / "undo/0-link", tmp_ / "link");
  ASSERT_TRUE(trashed.ok()) << trashed.error().text_with_path();
  EXPECT_TRUE(fs::is_symlink(trash_ + "/files/link"));
  EXPECT_EQ(read_text(tmp_ / "target/inside"), "x");
}

// Another volume keeps its own Trash with paths relative to its top; a tmpfs has none.
TEST_F(TrashWithOriginTest, AVolumeHasItsOwnTrashAndATmpfsNone) {
  if (geteuid() != 0) GTEST_SKIP() << "loop devices need root";
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  const std::string vol = tmp_ / "vol", mem = tmp_ / "mem";
  ASSERT_EQ(test_support::mount_ext4_volume(tmp_ / "vol.img", vol), "");
  fs::create_directories(vol + "/.TandemixUndo/1-2");
  std::ofstream(vol + "/.TandemixUndo/1-2/0-v.txt") << "v";
  // The volume is another device than the data home and has no shared .Trash folder, so the Trash
  // becomes .Trash-<uid> at its top.
  ASSERT_TRUE(trash_with_origin(vol + "/.TandemixUndo/1-2/0-v.txt", vol + "/dir/v.txt").ok());
  const std::string volume_trash = vol + "/.Trash-" + std::to_string(getuid());
  EXPECT_EQ(read_text(volume_trash + "/files/v.txt"), "v");
  // The volume's own path and the slash after it are dropped from the record, so it stays right
  // when the volume is mounted elsewhere.
  EXPECT_EQ(path_line(volume_trash + "/info/v.txt.trashinfo"), "dir/v.txt");

  fs::create_directories(mem);
  ASSERT_EQ(mount("none", mem.c_str(), "tmpfs", 0, "size=1m"), 0);
  std::ofstream(mem + "/m.txt") << "m";
  const Status refused = trash_with_origin(mem + "/m.txt", mem + "/m.txt");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text(), "Operation not supported (os error 95)");
  // The refusal comes before any Trash folder is made, so the volume holds nothing but the item.
  EXPECT_EQ(names_in(mem), std::set<std::string>{"m.txt"});
  umount2(mem.c_str(), MNT_DETACH);
  umount2(vol.c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace tandemix
