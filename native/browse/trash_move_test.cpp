/*
 * Runs move_paths_to_trash on real files and checks the returned text together with what stays at
 * the source and what arrives in the Trash. The files lie in a temporary folder of each test,
 * while the Trash belongs to a test home that the tests share, so the fixture empties it before
 * each one. Two tests depend on the machine: one needs chattr to work, the other mounts a tmpfs in
 * a private mount namespace.
 */
#include "browse/trash_move.h"

#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/program_paths.h"
#include "remote/mount_registry.h"
#include "../../tests/fakes/fake_program.h"
#include "../../tests/support/chattr.h"
#include "../../tests/support/rerun_test.h"
#include "../../tests/support/trash_home.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

TX_USE_TRASH_HOME();


class TrashMoveTest : public ::testing::Test {
 protected:
  // Both resets are needed because this state outlives a test: a leftover "a.txt" would make
  // in_trash answer true for a move that never happened, and a leftover drive record could change
  // how a path is treated.
  void SetUp() override {
    test_support::trash_home().empty_trash();
    remote::lock_mount_registry().records().clear();
  }
  // Makes the parent folders too, so nested names work. The stream is a temporary and closes at
  // the end of its statement, so the content is written before the path is returned.
  std::string file(const std::string& name, const std::string& content = "x") {
    const std::string path = tmp_ / name;
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << content;
    return path;
  }
  // Looks at the entry itself without following it, so a trashed link counts even when its target
  // is gone.
  bool in_trash(const std::string& name) const {
    return fs::exists(fs::symlink_status(test_support::trash_home().trash_files() + "/" + name));
  }
  test_support::TempFolder tmp_;
};

TEST_F(TrashMoveTest, ItemsGoToTheTrashALinkGoesAsALinkAndMissingPathsAreSkipped) {
  const std::string a = file("a.txt");
  fs::create_directory(tmp_ / "folder");
  std::ofstream(tmp_ / "folder/inside") << "x";
  fs::create_directory_symlink(tmp_ / "folder", tmp_ / "link");
  // The missing path stands first, so the test also shows that skipping it does not end the run
  // for the paths behind it.
  EXPECT_EQ(move_paths_to_trash({tmp_ / "missing", a, tmp_ / "link"}), std::nullopt);
  EXPECT_TRUE(in_trash("a.txt"));
  EXPECT_FALSE(fs::exists(a));
  EXPECT_FALSE(fs::exists(fs::symlink_status(tmp_ / "link")));
  EXPECT_TRUE(fs::is_symlink(test_support::trash_home().trash_files() + "/link"));
  EXPECT_TRUE(fs::exists(tmp_ / "folder/inside"));
}

TEST_F(TrashMoveTest, OnlyMissingPathsSucceedForStagedItemsAndFailForARequest) {
  const Paths missing = {tmp_ / "gone", tmp_ / "also-gone"};
  EXPECT_EQ(move_paths_to_trash(missing), std::nullopt);
  // Of several missing paths the error names the first, here "gone" and not "also-gone".
  EXPECT_EQ(move_paths_to_trash(missing, WhenNoneExist::Fail),
            tmp_ / "gone" + ": No such file or directory (os error 2)");
  // An empty list is no failure even with Fail: nothing was asked for, so nothing is missing.
  EXPECT_EQ(move_paths_to_trash({}, WhenNoneExist::Fail), std::nullopt);
}

// The checks run path by path and the Trash batch only after all of them: a refusal leaves the
// links and files before it in place.
TEST_F(TrashMoveTest, ABackupRefusalComesBeforeTheBatch) {
  fs::create_directory_symlink(tmp_.path(), tmp_ / "link");
  const std::string plain = file("plain.txt");
  // The mixed case of the folder name is deliberate: the backup check must match it whatever the
  // case.
  const std::string backup = file("x/backups.BACKUPDB/item");
  EXPECT_EQ(move_paths_to_trash({tmp_ / "link", plain, backup}), "TIMEMACHINE_PROTECTED\x1f" + backup);
  EXPECT_TRUE(fs::is_symlink(tmp_ / "link"));
  EXPECT_TRUE(fs::exists(plain));
  EXPECT_FALSE(in_trash("plain.txt"));
}

TEST_F(TrashMoveTest, MarkersAndDestinationsProtect) {
  // The manifest lies in m/ and the item one folder deeper in m/a/, so the check has to look
  // further up than the item's own parent.
  const std::string manifest_item = file("m/a/b.txt");
  file("m/backup_manifest.plist");
  EXPECT_EQ(move_paths_to_trash({manifest_item}), "TIMEMACHINE_PROTECTED\x1f" + manifest_item);

  // This half needs no marker file: the item is protected only because the replaced tmutil reports
  // its folder as a backup destination, read from the ".mounts" file beside the program.
  fakes::FakeProgram tmutil(tmp_.path(), "tmutil", std::string(TANDEMIX_SOURCE_DIR) + "/tests/fakes/tmutil");
  ScopedProgramOverride use(Program::Tmutil, tmutil.path());
  std::ofstream(tmutil.path() + ".mounts") << tmp_ / "dest" << "\n";
  const std::string in_destination = file("dest/c.txt");
  EXPECT_EQ(move_paths_to_trash({in_destination}), "TIMEMACHINE_PROTECTED\x1f" + in_destination);
  EXPECT_TRUE(fs::exists(manifest_item));
  EXPECT_TRUE(fs::exists(in_destination));
}

TEST_F(TrashMoveTest, ProtectedItemsAndUnfinishedTemporaryNamesNeedAnAdministrator) {
  const std::string immutable = file("immutable.txt");
  if (!test_support::chattr("+i", immutable)) GTEST_SKIP() << "chattr +i is not possible here";
  // The answer is kept and the flag taken off before anything is checked. While the flag is set
  // the file cannot be deleted, not even by root, and the temporary folder could not be cleaned
  // up.
  const auto flagged = move_paths_to_trash({immutable});
  test_support::chattr("-i", immutable);
  EXPECT_EQ(flagged, "NEEDS_ADMIN: " + immutable);
  for (const std::string name : {".a.zip.tandemix-1-2.inprogress", ".\xE9.tandemix-5-0.inprogress",
                                  ".bashrc.tandemix-sftp-1-2.inprogress"}) {
    const std::string path = file(name);
    EXPECT_EQ(move_paths_to_trash({path}), "NEEDS_ADMIN: " + path);
    EXPECT_TRUE(fs::exists(path));
  }
  // The user's own names that merely end like ours go to the Trash like any file.
  for (const std::string name : {".inprogress", "a.inprogress", "report.inprogress", "\xE9.inprogress",
                                  ".a.tandemix-+1-2.inprogress"}) {
    // The last name differs from a refused one only by its plus sign: number parsing that accepts
    // a sign would read "+1" as 1 and wrongly refuse a user's file.
    SCOPED_TRACE(name);
    EXPECT_EQ(move_paths_to_trash({file(name)}), std::nullopt);
    EXPECT_TRUE(in_trash(name));
  }
}

TEST_F(TrashMoveTest, AnItemOnTheProgramsOwnDrivesIsDeletedForGood) {
  // Nothing is mounted here; the location below the data home alone makes this a drive of the
  // program. The folder holds a file, so the deletion has to be recursive.
  const std::string drive = test_support::trash_home().data_home() + "/Tandemix/Remote/Volumes/Server";
  fs::create_directories(drive + "/folder");
  std::ofstream(drive + "/folder/f") << "x";
  EXPECT_EQ(move_paths_to_trash({drive + "/folder"}), std::nullopt);
  EXPECT_FALSE(fs::exists(drive + "/folder"));
  EXPECT_FALSE(in_trash("folder"));
  // The drive lies in the shared test home and not in tmp_, so it has to be removed by hand.
  fs::remove_all(drive);
}

TEST_F(TrashMoveTest, ANameThatIsNotUtf8IsTrashedAsItselfAndItsLookalikeStays) {
  // The lone byte E9 is not valid UTF-8, and EF BF BD is the replacement character. A lossy
  // conversion of the first name gives exactly the second, so a path passed through text would
  // trash the wrong file.
  const std::string latin = file("d\xE9"), lookalike = file("d\xEF\xBF\xBD");
  EXPECT_EQ(move_paths_to_trash({latin}), std::nullopt);
  EXPECT_TRUE(in_trash("d\xE9"));
  EXPECT_TRUE(fs::exists(lookalike));
  EXPECT_FALSE(in_trash("d\xEF\xBF\xBD"));
}

TEST_F(TrashMoveTest, ARelativePathIsTrashedFromTheCurrentFolderAndTheRootIsRefused) {
  file("rel.txt");
  const fs::path before = fs::current_path();
  fs::current_path(tmp_.path());
  const auto answer = move_paths_to_trash({"rel.txt"});
  // The current folder belongs to the whole process, so it is restored before any check and before
  // the temporary folder goes away.
  fs::current_path(before);
  EXPECT_EQ(answer, std::nullopt);
  EXPECT_TRUE(in_trash("rel.txt"));
  EXPECT_EQ(move_paths_to_trash({"/"}), "Papierkorb: Error during a `trash` operation: TargetedRoot");
}

// GIO has no Trash on tmpfs: the second item is refused after the first went to the Trash.
TEST_F(TrashMoveTest, WhenTheSecondItemIsRefusedTheFirstStaysInTheTrash) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  const std::string first = file("first.txt");
  const std::string mem = tmp_ / "mem";
  fs::create_directory(mem);
  // Without this mount the second item would lie on the ordinary file system and could be trashed,
  // so the test ends here if it fails.
  ASSERT_EQ(mount("none", mem.c_str(), "tmpfs", 0, "size=1m"), 0);
  // The name is q"\b, with a quote and a backslash, to pin the escaping in the error text, where
  // it appears as q\"\\b.
  const std::string second = mem + "/q\"\\b";
  std::ofstream(second) << "x";
  EXPECT_EQ(move_paths_to_trash({first, second}),
            "Papierkorb: Error during a `trash` operation: Unknown { description: \"While deleting '" + mem +
                "/q\\\"\\\\b', `trashItemAtURL` failed: Trashing on system internal mounts is not supported\" }");
  EXPECT_TRUE(in_trash("first.txt"));
  EXPECT_TRUE(fs::exists(second));
  // The mount has to go before the temporary folder can be removed; MNT_DETACH works even while
  // something still holds it open.
  umount2(mem.c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace tandemix
