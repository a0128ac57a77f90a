/*
 * Runs the delete, undo, trash, rename, create and zip commands through the command table, then
 * looks at the disk for their effect. Several tests place two files side by side: one name ends in
 * the byte E9, which is not valid UTF-8, the other in U+FFFD, the character a lossy conversion
 * would put in its place. A command that lost the byte would act on the lookalike, so these tests
 * check that the lookalike is left alone. Files are created with the raw byte, while payloads
 * carry its text form.
 */
#include "browse/delete_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include <sys/mount.h>

#include "core/dispatch_test_util.h"
#include "remote/mount_registry.h"
#include "shell/command_call_test_util.h"
#include "../../tests/support/rerun_test.h"
#include "../../tests/support/trash_home.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

TX_USE_TRASH_HOME();

// The text form of a byte that is not UTF-8, as the page sends it (U+DC00 + byte).
const std::string kE9 = "\xED\xB3\xA9";

// The file-operation commands through the real command table, as the page calls them.
class FileOpCommandsTest : public ::testing::Test {
 protected:
  // The trash and the mount records outlive a single test. Two tests expect the folder of trashed
  // files not to exist at all, so anything left by an earlier test would fail them.
  void SetUp() override {
    test_support::trash_home().empty_trash();
    remote::lock_mount_registry().records().clear();
  }
  testing_support::Answer call(const std::string& name, json payload) {
    return testing_support::call_command(name, std::move(payload), &app_, &state_);
  }
  // Takes the name as raw bytes and returns the full path. The temporary stream is closed before
  // the return, so the content is already written when a command runs.
  std::string file(const std::string& name, const std::string& content) {
    std::ofstream(tmp_ / name) << content;
    return tmp_ / name;
  }
  test_support::TempFolder tmp_;
  testing_support::FakeApp app_;
  ManagedState state_;
};

TEST_F(FileOpCommandsTest, StagingAnswersTokenThenItemsAndUndoTakesThemBackByteForByte) {
  file("d\xE9", "latin");
  file("d\xEF\xBF\xBD", "lookalike");
  const auto staged = call("stage_delete_for_undo", {{"paths", {tmp_.path() + "/d" + kE9}}});
  ASSERT_TRUE(staged.ok) << staged.error;
  // Checked on the text because a JSON object with sorted keys would put items ahead of token.
  EXPECT_EQ(staged.serialized.rfind("{\"token\":", 0), 0u) << staged.serialized;
  ASSERT_EQ(staged.value["items"].size(), 1u);
  EXPECT_EQ(staged.value["items"][0]["original"], tmp_.path() + "/d" + kE9);
  EXPECT_FALSE(fs::exists(tmp_ / "d\xE9"));
  EXPECT_TRUE(fs::exists(tmp_ / "d\xEF\xBF\xBD"));

  // The items go back just as staging answered them; undo is not given the token.
  const auto undone = call("undo_staged_delete", {{"items", staged.value["items"]}});
  ASSERT_TRUE(undone.ok) << undone.error;
  EXPECT_TRUE(fs::exists(tmp_ / "d\xE9"));

  // The undo used up the first staging, so finalizing needs a new one. Finalizing then puts the
  // file in the trash under its raw name.
  const auto again = call("stage_delete_for_undo", {{"paths", {tmp_.path() + "/d" + kE9}}});
  const auto finalized = call("finalize_staged_delete", {{"items", again.value["items"]}});
  ASSERT_TRUE(finalized.ok) << finalized.error;
  EXPECT_TRUE(fs::exists(test_support::trash_home().trash_files() + "/d\xE9"));
  EXPECT_TRUE(fs::exists(tmp_ / "d\xEF\xBF\xBD"));
}

TEST_F(FileOpCommandsTest, ARequestWhoseOnlyPathIsMissingTouchesNothing) {
  file("d\xEF\xBF\xBD", "lookalike");
  const std::string missing = tmp_.path() + "/d" + kE9;
  const auto trashed = call("move_to_trash", {{"paths", {missing}}});
  EXPECT_FALSE(trashed.ok);
  // The error holds the raw byte E9, not the three-byte text form that the payload used.
  EXPECT_EQ(trashed.error, tmp_.path() + "/d\xE9: No such file or directory (os error 2)");

  // Staging answers a token without items (the items were deleted meanwhile). The page's tests
  // replay this very answer from the testdata file; only the token differs from run to run.
  const auto staged = call("stage_delete_for_undo", {{"paths", {missing, tmp_.path() + "/gone too"}}});
  ASSERT_TRUE(staged.ok) << staged.error;
  std::ifstream in(std::string(TANDEMIX_SOURCE_DIR) + "/native/shell/testdata/staged_delete_all_vanished.json");
  // Reads the whole file; the empty braces are the end-of-stream iterator. Trailing newlines are
  // dropped next because the serialized answer has none.
  std::string replayed((std::istreambuf_iterator<char>(in)), {});
  while (!replayed.empty() && replayed.back() == '\n') replayed.pop_back();
  const std::string token = staged.value["token"];
  EXPECT_TRUE(std::regex_match(token, std::regex("[0-9]+-[0-9]+"))) << token;
  const std::string kReplayedToken = "4242-1700000000000000000";
  ASSERT_NE(replayed.find(kReplayedToken), std::string::npos) << replayed;
  // With the live token in place of the recorded one, the whole text can be compared, key order
  // and spacing included.
  replayed.replace(replayed.find(kReplayedToken), kReplayedToken.size(), token);
  EXPECT_EQ(staged.serialized, replayed);

  EXPECT_TRUE(fs::exists(tmp_ / "d\xEF\xBF\xBD"));
  // Not even the folder for trashed files was created.
  EXPECT_FALSE(fs::exists(test_support::trash_home().trash_files()));
}

// A folder bind-mounted into the home volume: the move into the undo folder crosses mounts, so
// staging is refused and the page asks to delete for good, which delete_permanently does. The
// page's tests replay this very answer from the testdata file.
TEST_F(FileOpCommandsTest, RefusedStagingAnswersUndoUnavailableAndTheItemCanBeDeletedForGood) {
  // Mounting needs special rights, and a namespace of its own keeps the mount out of the rest of
  // the system.
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  const std::string bind = tmp_ / "bind";
  fs::create_directories(tmp_ / "bind-source");
  fs::create_directories(bind);
  // Both folders are on one file system, but Linux refuses a rename between two mounts even then,
  // with EXDEV. That makes the move into the undo folder fail without a second disk.
  ASSERT_EQ(mount((tmp_ / "bind-source").c_str(), bind.c_str(), nullptr, MS_BIND, nullptr), 0);
  std::ofstream(bind + "/b.txt") << "b";

  const auto staged = call("stage_delete_for_undo", {{"paths", {bind + "/b.txt"}}});
  ASSERT_FALSE(staged.ok);
  std::ifstream in(std::string(TANDEMIX_SOURCE_DIR) + "/native/shell/testdata/staged_delete_undo_unavailable.json");
  const json replayed = json::parse(in);
  // Compared as parsed JSON, so key order and spacing in the testdata file do not matter here.
  EXPECT_EQ(json({{"ok", false}, {"error", staged.error}}), replayed);
  EXPECT_TRUE(fs::exists(bind + "/b.txt"));

  const auto deleted = call("delete_permanently", {{"paths", {bind + "/b.txt"}}});
  ASSERT_TRUE(deleted.ok) << deleted.error;
  EXPECT_TRUE(deleted.value.is_null());
  EXPECT_FALSE(fs::exists(bind + "/b.txt"));
  // Deleting for good does not pass through the trash.
  EXPECT_FALSE(fs::exists(test_support::trash_home().trash_files()));
  // A lazy unmount takes the folder out of the tree even while something still holds it, so the
  // temporary folder can be removed afterwards.
  umount2(bind.c_str(), MNT_DETACH);
}

TEST_F(FileOpCommandsTest, RenameActsOnTheNameThatIsNotUtf8AndAnExistingTargetIsAKey) {
  file("d\xE9", "latin");
  file("d\xEF\xBF\xBD", "lookalike");
  const auto renamed = call("rename_path", {{"oldPath", tmp_.path() + "/d" + kE9}, {"newPath", tmp_.path() + "/e" + kE9}});
  ASSERT_TRUE(renamed.ok) << renamed.error;
  EXPECT_TRUE(fs::exists(tmp_ / "e\xE9"));
  EXPECT_TRUE(fs::exists(tmp_ / "d\xEF\xBF\xBD"));
  // The existing target is a file, yet it blocks a new folder too. The error is a key and its
  // argument, the path, separated by the byte 1F.
  const auto refused = call("create_dir", {{"path", tmp_.path() + "/e" + kE9}});
  EXPECT_EQ(refused.error, "err.exists\x1f" + tmp_.path() + "/e\xE9");
}

TEST_F(FileOpCommandsTest, ZipPacksTheNameThatIsNotUtf8AndUnpacksIt) {
  file("d\xE9", "latin");
  file("d\xEF\xBF\xBD", "lookalike");
  const auto packed = call("zip_create", {{"srcs", {tmp_.path() + "/d" + kE9}}, {"dst", tmp_.path() + "/a.zip"}});
  ASSERT_TRUE(packed.ok) << packed.error;
  const auto unpacked = call("zip_extract", {{"src", tmp_.path() + "/a.zip"}, {"dstDir", tmp_.path() + "/out"}});
  ASSERT_TRUE(unpacked.ok) << unpacked.error;
  // The raw byte survives both packing and unpacking, and the lookalike, which was not asked for,
  // is not in the archive.
  EXPECT_TRUE(fs::exists(tmp_ / "out/d\xE9"));
  EXPECT_FALSE(fs::exists(tmp_ / "out/d\xEF\xBF\xBD"));
  const auto missing = call("zip_create", {{"srcs", {tmp_.path() + "/gone" + kE9}}, {"dst", tmp_.path() + "/b.zip"}});
  EXPECT_EQ(missing.error, tmp_.path() + "/gone\xE9: No such file or directory (os error 2)");
  // A source that is missing leaves no archive behind, not even an empty one.
  EXPECT_FALSE(fs::exists(tmp_ / "b.zip"));
}

TEST_F(FileOpCommandsTest, MoveToTrashAnswersNull) {
  const std::string path = file("t.txt", "t");
  const auto trashed = call("move_to_trash", {{"paths", {path}}});
  ASSERT_TRUE(trashed.ok) << trashed.error;
  EXPECT_TRUE(trashed.value.is_null());
  EXPECT_TRUE(fs::exists(test_support::trash_home().trash_files() + "/t.txt"));
}

}  // namespace
}  // namespace tandemix
