/*
 * Checks staging, undoing and finalizing of deletions with real files, also on ext4, tmpfs and
 * bind mounts. A test creates files, stages them and then compares the error text, the staged
 * paths and what lies on disk. The table test runs its cases one after another on the same mounts
 * and the same application undo folder, so what one case leaves behind is there for the next.
 * Cases that need mounts or a second user are skipped without root. Two tests have a second run as
 * an unprivileged user, which only stages and sends its answer back to the root run for checking.
 */
#include "browse/undo_staging.h"

#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "browse/trash_with_origin.h"
#include "browse/undo_dirs.h"
#include "browse/undo_records.h"
#include "platform/program_paths.h"
#include "remote/mount_registry.h"
#include "../../tests/fakes/fake_program.h"
#include "../../tests/support/chattr.h"
#include "../../tests/support/ext4_volume.h"
#include "../../tests/support/rerun_test.h"
#include "../../tests/support/trash_home.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;
using Answer = std::variant<StagedDelete, std::string>;

TX_USE_TRASH_HOME();

// Gives a success the text "(staged)", so that one string comparison covers both outcomes and a
// mismatch prints what was answered.
std::string error_of(const Answer& answer) {
  const auto* text = std::get_if<std::string>(&answer);
  return text ? *text : "(staged)";
}

// A folder that does not exist gives the empty set, because the error code overload does not
// throw. An empty set therefore means "no entries or no folder".
std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) names.insert(entry.path().filename());
  return names;
}

// Looks at the entry itself and does not follow a link, so a symlink counts as existing even when
// its target is gone.
bool exists(const std::string& path) { return fs::exists(fs::symlink_status(path)); }

class UndoStagingTest : public ::testing::Test {
 protected:
  // The Trash, the mount registry and the application undo folder lie outside tmp_ and would carry
  // over from an earlier test. Checks that compare the full list of names depend on this reset.
  void SetUp() override {
    test_support::trash_home().empty_trash();
    remote::lock_mount_registry().records().clear();
    fs::remove_all(app_base_);
  }
  std::string file(const std::string& relative, const std::string& content = "x") {
    const std::string path = tmp_ / relative;
    fs::create_directories(fs::path(path).parent_path());
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // the path is returned.
    std::ofstream(path) << content;
    return path;
  }
  static std::string content(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // A refusal is reported but does not stop the test; the caller then gets an empty StagedDelete.
  // That is why callers check the number of items before they index into them.
  StagedDelete staged(const Paths& paths) {
    Answer answer = stage_delete_for_undo(paths);
    EXPECT_TRUE(std::holds_alternative<StagedDelete>(answer)) << error_of(answer);
    return std::holds_alternative<StagedDelete>(answer) ? std::get<StagedDelete>(answer) : StagedDelete{};
  }
  test_support::TempFolder tmp_;
  // Items from tmp_ are expected to be staged below this folder, which holds as long as the
  // temporary folder and the data folder share a volume.
  const std::string app_base_ = test_support::trash_home().data_home() + "/Tandemix/Undo";
};

// The cases that need volumes of their own run in one private mount namespace: an ext4 volume
// (it has a Trash), a fresh tmpfs (the desktop gives it none) and a bind mount of a folder of this volume.
TEST_F(UndoStagingTest, StagingRefusesMovesAndRollsBackAsEachVolumeAllows) {
  if (geteuid() != 0) GTEST_SKIP() << "loop devices need root";
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  const std::string vol = tmp_ / "vol", mem = tmp_ / "mem", bind = tmp_ / "bind";
  ASSERT_EQ(test_support::mount_ext4_volume(tmp_ / "vol.img", vol), "");
  fs::create_directories(mem);
  ASSERT_EQ(mount("none", mem.c_str(), "tmpfs", 0, "size=1m"), 0);
  fs::create_directories(tmp_ / "bind-source");
  fs::create_directories(bind);
  // Linux refuses a rename between two mounts even when both show the same file system. The bind
  // mount thus has the device of its source, yet moving an item out of it fails with EXDEV.
  ASSERT_EQ(mount((tmp_ / "bind-source").c_str(), bind.c_str(), nullptr, MS_BIND, nullptr), 0);
  const std::string drive = test_support::trash_home().data_home() + "/Tandemix/Remote/Volumes/Drive";

  struct Case {
    const char* fact;
    std::function<Paths()> arrange;
    std::function<void(const Answer&, const Paths&)> check;
  };
  // SetUp does not run between the cases. The first one must stay first, since it expects the undo
  // folder to have no entries and later cases leave staged items there. Each case uses names of
  // its own for the same reason.
  const Case cases[] = {
      {"only missing paths (deleted meanwhile): a token with no items, and no folder is made",
       [&] { return Paths{tmp_ / "gone", tmp_ / "gone too"}; },
       [&](const Answer& a, const Paths& p) {
         ASSERT_EQ(error_of(a), "(staged)");
         const auto& s = std::get<StagedDelete>(a);
         EXPECT_FALSE(s.token.empty());
         EXPECT_TRUE(s.items.empty());
         EXPECT_EQ(names_in(app_base_), std::set<std::string>{});
       }},
      {"a missing path is dropped and the next kept one takes position 0",
       [&] { return Paths{tmp_ / "gone", file("keep/a.txt")}; },
       [&](const Answer& a, const Paths& p) {
         const auto& s = std::get<StagedDelete>(a);
         ASSERT_EQ(s.items.size(), 1u);
         EXPECT_EQ(s.items[0].original, p[1]);
         // Positions count the paths kept by the first pass, not the given ones: p[0] is missing,
         // so p[1] becomes item 0 and is staged as "0-a.txt".
         EXPECT_EQ(s.items[0].staged, app_base_ + "/" + s.token + "/0-a.txt");
         EXPECT_EQ(content(s.items[0].staged), "x");
         EXPECT_FALSE(exists(p[1]));
       }},
      {"the third item lies in a backup: the first two stay in place",
       [&] { return Paths{file("tm/one"), file("tm/two"), file("backup/Backups.backupdb/three")}; },
       [&](const Answer& a, const Paths& p) {
         EXPECT_EQ(error_of(a), "TIMEMACHINE_PROTECTED\x1f" + p[2]);
         // The backup path is refused in the first pass, before any move, so this holds without a
         // rollback.
         for (const auto& path : p) EXPECT_TRUE(exists(path)) << path;
       }},
      {"an item at home and one on another volume: two token folders with one token",
       [&] {
         std::ofstream(vol + "/v.txt") << "v";
         return Paths{file("home/h.txt"), vol + "/v.txt"};
       },
       [&](const Answer& a, const Paths& p) {
         const auto& s = std::get<StagedDelete>(a);
         ASSERT_EQ(s.items.size(), 2u);
         EXPECT_EQ(s.items[0].staged, app_base_ + "/" + s.token + "/0-h.txt");
         // The position runs through the whole call and does not restart in each folder: the item
         // on the second volume is 1 although it is alone there.
         EXPECT_EQ(s.items[1].staged, vol + "/.TandemixUndo/" + s.token + "/1-v.txt");
         EXPECT_TRUE(exists(s.items[1].staged));
       }},
      {"the second item crosses devices (a bind mount): the first moves back",
       [&] {
         std::ofstream(bind + "/b.txt") << "b";
         return Paths{file("xdev/a.txt"), bind + "/b.txt"};
       },
       [&](const Answer& a, const Paths& p) {
         // Here the first pass accepts both items and the second rename fails. The first item was
         // already staged by then, so finding it in place shows that the rollback ran.
         EXPECT_EQ(error_of(a), "UNDO_UNAVAILABLE\x1f" "Invalid cross-device link (os error 18)");
         EXPECT_TRUE(exists(p[0]));
         EXPECT_TRUE(exists(p[1]));
       }},
      {"a volume without a Trash (tmpfs) stages with undo and deletes for good at finalizing",
       [&] {
         std::ofstream(mem + "/m.txt") << "m";
         // One item without a Trash is enough for false, although the other one has a Trash. In
         // the next line the missing path is skipped and does not change the answer.
         EXPECT_FALSE(paths_have_trash({mem + "/m.txt", file("home/with-trash.txt")}));
         EXPECT_TRUE(paths_have_trash({file("home/with-trash.txt"), vol + "/gone"}));
         return Paths{mem + "/m.txt"};
       },
       [&](const Answer& a, const Paths& p) {
         const auto& s = std::get<StagedDelete>(a);
         ASSERT_EQ(s.items.size(), 1u);
         const std::string token_folder = mem + "/.TandemixUndo/" + s.token;
         EXPECT_EQ(s.items[0].staged, token_folder + "/0-m.txt");
         // "0.origin" is written before the item moves, and "no-trash" when the folder is first
         // prepared. Finalizing must clear all three names and the undo folders, so the volume
         // ends up empty.
         EXPECT_EQ(names_in(token_folder), (std::set<std::string>{"0-m.txt", "0.origin", "no-trash"}));
         EXPECT_EQ(finalize_staged_delete(s.items), std::nullopt);
         EXPECT_EQ(names_in(mem), std::set<std::string>{});
       }},
      {"an ordinary Trash refusal leaves the item staged with its record",
       [&] {
         std::ofstream(vol + "/refused.txt") << "r";
         return Paths{vol + "/refused.txt"};
       },
       [&](const Answer& a, const Paths& p) {
         const auto& s = std::get<StagedDelete>(a);
         ASSERT_EQ(s.items.size(), 1u);
         // Works because no earlier case has trashed anything on this volume: if .Trash-0 were
         // already a folder, the stream could not open it and nothing would be blocked.
         std::ofstream(vol + "/.Trash-0") << "not a folder";  // blocks the volume's Trash
         const auto refused = finalize_staged_delete(s.items);
         ASSERT_TRUE(refused);
         // rfind with position 0 tests for a prefix; the system's own error text after it is left
         // open.
         EXPECT_EQ(refused->rfind("Papierkorb: " + p[0] + ": ", 0), 0u) << *refused;
         EXPECT_EQ(content(s.items[0].staged), "r");
         EXPECT_EQ(read_origin_record(s.items[0].staged), p[0]);
         fs::remove(vol + "/.Trash-0");
         // The same item list is finalized a second time. The refusal left both the item and its
         // origin record, so the retry can put it into the Trash under its own name, without the
         // "0-".
         EXPECT_EQ(finalize_staged_delete(s.items), std::nullopt);
         EXPECT_EQ(content(vol + "/.Trash-0/files/refused.txt"), "r");
         // Only the token's folder is checked, because v.txt from an earlier case still waits
         // under .TandemixUndo.
         EXPECT_FALSE(exists(vol + "/.TandemixUndo/" + s.token));
       }},
      {"the program's own temporary name needs an administrator",
       [&] { return Paths{file("admin/ok.txt"), file("admin/.ok.txt.tandemix-1-2.inprogress")}; },
       [&](const Answer& a, const Paths& p) {
         EXPECT_EQ(error_of(a), "NEEDS_ADMIN: " + p[1]);
         // The acceptable first item stays too: one refusal in the first pass ends the call for
         // all paths.
         EXPECT_TRUE(exists(p[0]));
       }},
      {"a user's report.inprogress and .inprogress are staged like any file",
       [&] { return Paths{file("user/report.inprogress"), file("user/.inprogress")}; },
       [&](const Answer& a, const Paths& p) {
         const auto& s = std::get<StagedDelete>(a);
         ASSERT_EQ(s.items.size(), 2u);
         EXPECT_FALSE(exists(p[0]));
         EXPECT_FALSE(exists(p[1]));
       }},
      {"an item on the program's own drives is deleted directly, not staged",
       [&] {
         // An ordinary folder with nothing mounted on it; its place below the program's own
         // volumes folder is enough for the refusal.
         fs::create_directories(drive);
         std::ofstream(drive + "/d.txt") << "d";
         return Paths{drive + "/d.txt"};
       },
       [&](const Answer& a, const Paths& p) {
         EXPECT_EQ(error_of(a), "NETWORK_DELETE_DIRECT: " + p[0]);
         EXPECT_TRUE(exists(p[0]));
       }},
      {"a path beginning with ~/ is staged from the home folder",
       [&] {
         std::ofstream(test_support::trash_home().home() + "/tilde.txt") << "t";
         return Paths{"~/tilde.txt"};
       },
       [&](const Answer& a, const Paths&) {
         const auto& s = std::get<StagedDelete>(a);
         ASSERT_EQ(s.items.size(), 1u);
         // The item keeps the expanded path, so an undo can rename back to it without knowing
         // about the tilde.
         EXPECT_EQ(s.items[0].original, test_support::trash_home().home() + "/tilde.txt");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fact);
    const Paths paths = c.arrange();
    // A failed ASSERT leaves just the check lambda, and the next case still runs. A std::get on a
    // refusal throws instead and ends the whole test.
    c.check(stage_delete_for_undo(paths), paths);
  }
  // MNT_DETACH takes the mount out of the tree even if something still holds it open, and this
  // happens while tmp_ still exists.
  umount2(bind.c_str(), MNT_DETACH);
  umount2(mem.c_str(), MNT_DETACH);
  umount2(vol.c_str(), MNT_DETACH);
}

TEST_F(UndoStagingTest, AnImmutableItemNeedsAnAdministrator) {
  const std::string item = file("immutable.txt");
  if (!test_support::chattr("+i", item)) GTEST_SKIP() << "chattr +i is not possible here";
  const Answer answer = stage_delete_for_undo({item});
  // The flag is cleared before the check, since an immutable file cannot be deleted and would stay
  // behind in the temporary folder.
  test_support::chattr("-i", item);
  EXPECT_EQ(error_of(answer), "NEEDS_ADMIN: " + item);
}

// A name with the byte E9 and one with a real U+FFFD look alike once bytes are replaced; each
// must be staged, undone and finalized as exactly itself.
TEST_F(UndoStagingTest, ANameThatIsNotUtf8IsStagedAndUndoneAsItself) {
  // The byte E9 announces two more bytes that never come, so utf8_lossy would turn the first name
  // into exactly the second. Staging by display text would then take the wrong file, which is why
  // the lookalike's content is checked after each step.
  const std::string latin = file("n/d\xE9", "latin"), lookalike = file("n/d\xEF\xBF\xBD", "lookalike");
  const StagedDelete s = staged({latin});
  ASSERT_EQ(s.items.size(), 1u);
  EXPECT_EQ(s.items[0].staged, app_base_ + "/" + s.token + "/0-d\xE9");
  EXPECT_FALSE(exists(latin));
  EXPECT_EQ(content(lookalike), "lookalike");
  EXPECT_EQ(undo_staged_delete(s.items), std::nullopt);
  EXPECT_EQ(content(latin), "latin");
  EXPECT_EQ(content(lookalike), "lookalike");
}

TEST_F(UndoStagingTest, UndoNeverReplacesANewItemAndStagesTheEarlierOnesAgain) {
  const std::string a = file("u/a.txt", "a"), b = file("u/b.txt", "b"), c = file("u/c.txt", "c");
  const StagedDelete s = staged({a, b, c});
  ASSERT_EQ(s.items.size(), 3u);
  // Undo goes forward through the list: a is moved back, b meets the new file and fails, and a is
  // then staged again. The loop never reaches c, so all three end up staged.
  std::ofstream(b) << "new";
  const auto answer = undo_staged_delete(s.items);
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, b + ": File exists (os error 17)");
  EXPECT_EQ(content(b), "new");
  EXPECT_FALSE(exists(a));
  EXPECT_EQ(content(s.items[0].staged), "a");
  EXPECT_EQ(content(s.items[1].staged), "b");
  EXPECT_EQ(content(s.items[2].staged), "c");
}

TEST_F(UndoStagingTest, UndoRecreatesAFormerFolderAndRemovesTheEmptiedTokenFolder) {
  const std::string item = file("gone-folder/deep/a.txt", "a");
  const StagedDelete s = staged({item});
  // Removes the whole former parent tree, so the undo has to create both folder levels before it
  // can rename the item back.
  fs::remove_all(tmp_ / "gone-folder");
  EXPECT_EQ(undo_staged_delete(s.items), std::nullopt);
  EXPECT_EQ(content(item), "a");
  EXPECT_FALSE(exists(app_base_ + "/" + s.token));
  EXPECT_TRUE(exists(app_base_));  // the application undo base stays
  EXPECT_EQ(undo_staged_delete({}), std::nullopt);
}

// The desktop's Restore must lead back to where the user had each item, never into the
// program's undo folder.
TEST_F(UndoStagingTest, FinalizingTrashesUnderTheOwnNamesWithTheOriginalPathsAndGoneItemsAreFine) {
  fs::create_directories(tmp_ / "target");
  const Paths paths = {file("f/a.txt"), file("f/b.txt"), tmp_ / "f/link"};
  fs::create_directory_symlink(tmp_ / "target", paths[2]);
  const StagedDelete s = staged(paths);
  ASSERT_EQ(s.items.size(), 3u);
  EXPECT_EQ(finalize_staged_delete(s.items), std::nullopt);
  const std::string trash = test_support::trash_home().data_home() + "/Trash";
  // The comparison is exact, so it relies on the emptied Trash. The link must arrive as a link,
  // with the folder it points to untouched.
  EXPECT_EQ(names_in(trash + "/files"), (std::set<std::string>{"a.txt", "b.txt", "link"}));
  EXPECT_TRUE(fs::is_symlink(trash + "/files/link"));
  EXPECT_TRUE(fs::is_directory(tmp_ / "target"));
  // The line breaks on both sides make this match the whole Path line, not just the beginning of a
  // longer path.
  EXPECT_NE(content(trash + "/info/a.txt.trashinfo").find("\nPath=" + trash_path_escape(paths[0]) + "\n"),
            std::string::npos);
  EXPECT_FALSE(exists(app_base_ + "/" + s.token));
  // Everything is gone by now; finalizing the same items again must count as success.
  EXPECT_EQ(finalize_staged_delete(s.items), std::nullopt);
}

TEST_F(UndoStagingTest, TheOnlyItemOnAVolumeTakesItsUndoFoldersWithItWhenUndone) {
  if (geteuid() != 0) GTEST_SKIP() << "loop devices need root";
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  const std::string vol = tmp_ / "vol";
  ASSERT_EQ(test_support::mount_ext4_volume(tmp_ / "vol.img", vol), "");
  std::ofstream(vol + "/v.txt") << "v";
  const StagedDelete s = staged({vol + "/v.txt"});
  ASSERT_EQ(s.items.size(), 1u);
  EXPECT_TRUE(exists(vol + "/.TandemixUndo/" + s.token));
  EXPECT_EQ(undo_staged_delete(s.items), std::nullopt);
  EXPECT_TRUE(exists(vol + "/v.txt"));
  // On a separate volume the .TandemixUndo folder goes as well once it is empty, unlike the
  // application's undo base in the home data folder, which stays.
  EXPECT_FALSE(exists(vol + "/.TandemixUndo"));

  std::ofstream(vol + "/w.txt") << "w";
  const StagedDelete again = staged({vol + "/w.txt"});
  EXPECT_EQ(finalize_staged_delete(again.items), std::nullopt);
  EXPECT_FALSE(exists(vol + "/.TandemixUndo"));
  EXPECT_TRUE(exists(vol + "/.Trash-0/files/w.txt"));
  umount2(vol.c_str(), MNT_DETACH);
}

// As a user: a folder the user cannot write stages nothing, and the item moved before it comes
// back.
TEST_F(UndoStagingTest, AnUnwritableFolderAnswersPermissionDeniedAndMovesNothing) {
  if (test_support::running_unprivileged()) {
    const std::string f = test_support::unprivileged_fixture();
    // The order matters: b.txt can be moved and is staged first, then a.txt fails, so the rollback
    // has something to bring back.
    test_support::answer_from_unprivileged(error_of(stage_delete_for_undo({f + "/open/b.txt", f + "/locked/a.txt"})));
    return;
  }
  fs::permissions(tmp_.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
  const std::string a = file("locked/a.txt"), b = file("open/b.txt");
  // Only "open" becomes writable for everyone. "locked" keeps root as its owner, and renaming an
  // item out of a folder needs write permission on that folder.
  fs::permissions(tmp_ / "open", fs::perms::all);
  const auto seen = test_support::ask_unprivileged(tmp_.path());
  if (!seen) GTEST_SKIP() << "needs root to switch users";
  EXPECT_EQ(*seen, a + ": Permission denied (os error 13)");
  EXPECT_TRUE(exists(a));
  EXPECT_TRUE(exists(b));
}

TEST_F(UndoStagingTest, AVolumeRootTheUserCannotWriteGivesNoUndo) {
  // The unprivileged step runs inside the namespace of a root that has attached the volume.
  if (geteuid() != 0 && !test_support::running_unprivileged()) GTEST_SKIP() << "loop devices need root";
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  if (test_support::running_unprivileged()) {
    test_support::answer_from_unprivileged(
        error_of(stage_delete_for_undo({test_support::unprivileged_fixture() + "/vol/open/f.txt"})));
    return;
  }
  fs::permissions(tmp_.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  const std::string vol = tmp_ / "vol";
  ASSERT_EQ(test_support::mount_ext4_volume(tmp_ / "vol.img", vol), "");
  fs::create_directories(vol + "/open");
  // The item's own folder is writable, but the volume's root still belongs to root. The failure
  // therefore comes from creating .TandemixUndo, before the item is touched, and reads
  // UNDO_UNAVAILABLE rather than "<path>: <error>".
  fs::permissions(vol + "/open", fs::perms::all);
  std::ofstream(vol + "/open/f.txt") << "f";
  const auto seen = test_support::ask_unprivileged(tmp_.path());
  if (!seen) GTEST_SKIP() << "needs root to switch users";
  EXPECT_EQ(*seen, "UNDO_UNAVAILABLE\x1f" "Permission denied (os error 13)");
  EXPECT_TRUE(exists(vol + "/open/f.txt"));
  EXPECT_FALSE(exists(vol + "/.TandemixUndo"));
  umount2(vol.c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace tandemix
