/*
 * Runs force_delete_admin on real files in a temporary tree, with pkexec replaced by a fake that
 * records its arguments and runs the script, so that both the command line and the effect on disk
 * can be checked. The fixture owns the tree, the fake and the list of flagged paths it clears at
 * the end. The cases go from refusals that start nothing, through names, links and flags, to a
 * mounted drive, runner failures and a real pkexec without a bus. Some are skipped where flags
 * cannot be set or the user is not root.
 */
#include "browse/admin_delete.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../tests/fakes/fake_program.h"
#include "../../tests/support/chattr.h"
#include "../../tests/support/rerun_test.h"
#include "../../tests/support/scoped_env.h"
#include "core/error_text.h"
#include "platform/inode_flags.h"
#include "platform/program_paths.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;
using test_support::chattr;

// The byte 0x1F separates the key from its parameter, so an expected text is this prefix plus the
// path exactly as given; for an empty path it is the prefix alone.
const std::string kForbidden = "err.path.forbidden\x1f";
const std::string kInvalidChar = "Ungültiges Zeichen im Pfad/Befehl (Zeilenumbruch oder Null)";

// lstat looks at the link itself, so a dangling link still counts as present; any failure reads as
// absent.
bool exists_no_follow(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

void touch(const std::string& path, const std::string& content = "x") {
  std::ofstream(path, std::ios::binary) << content;
}

// An item whose status cannot be read answers false, so a true result also shows that the item
// still exists.
bool is_protected(const std::string& path) {
  Result<ItemStatus> status = item_status_no_follow(path);
  return status.ok() && status.value().is_protected();
}

// A temporary tree and pkexec redirected to the recording fake, which runs the script for real.
class AdminDelete : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(tree_);
  }
  void TearDown() override {
    // Runs before the members are destroyed: a file that is still immutable or append-only could
    // not be removed along with the folder. Paths the test has already deleted are tried too, and
    // the result is ignored.
    for (const std::string& path : flagged_) chattr("-ia", path);
  }
  // Sets `flags` on `path`, cleared again when the test ends; false where flags cannot be set.
  bool flag(const std::string& flags, const std::string& path) {
    if (!chattr(flags, path)) return false;
    // Recorded only once the flag is set, so a test that skips halfway still has its earlier flags
    // cleared.
    flagged_.push_back(path);
    return true;
  }
  // The item paths the script received, one argument each.
  std::vector<std::string> item_args(size_t call = 0) const {
    const std::vector<fakes::RecordedCall> calls = pkexec_.calls();
    if (calls.size() <= call) return {};
    const std::vector<std::string>& args = calls[call].args;
    // Skips what comes before the items: the pkexec option, the shell, "-c", the script and the
    // script's name. The call must therefore have at least five arguments.
    return {args.begin() + 5, args.end()};
  }

  // The order of these members matters: the tree and the fake live in the temporary folder, and
  // the override needs the fake's path. Destruction runs backwards, so the override ends before
  // the fake and the folder go.
  test_support::TempFolder tmp_;
  std::string tree_ = tmp_ / "tree";
  fakes::FakeProgram pkexec_{tmp_.path(), "pkexec", std::string(TANDEMIX_SOURCE_DIR) + "/tests/fakes/pkexec"};
  ScopedProgramOverride use_fake_{Program::Pkexec, pkexec_.path()};
  std::vector<std::string> flagged_;
};

TEST_F(AdminDelete, EmptyListRunsNothing) {
  EXPECT_EQ(force_delete_admin({}), std::nullopt);
  EXPECT_TRUE(pkexec_.calls().empty());
}

TEST_F(AdminDelete, RefusalsComeBeforeAnythingRuns) {
  touch(tree_ + "/a");
  touch(tree_ + "/b");
  fs::create_directory_symlink("/etc", tree_ + "/to-etc");
  const std::string missing = tree_ + "/missing";
  struct Case {
    std::vector<std::string> paths;
    std::string error;
  };
  // The forbidden check covers the whole list before the character check, and that one before the
  // check for missing items. "/usr/" matches after losing its slash, "/home/../etc" and the link
  // to-etc both resolve to "/etc", and "relative/a", "-rf" and "" fail for want of a leading
  // slash. The error quotes the path as given, not the resolved one.
  const Case cases[] = {
      {{"/Users"}, kForbidden + "/Users"},
      {{"/usr/"}, kForbidden + "/usr/"},
      {{"/etc"}, kForbidden + "/etc"},
      {{"/bin"}, kForbidden + "/bin"},  // a link into /usr: rm would take the link itself
      {{"/sbin/"}, kForbidden + "/sbin/"},
      {{"/usr/lib"}, kForbidden + "/usr/lib"},
      {{"/"}, kForbidden + "/"},
      {{"/home/../etc"}, kForbidden + "/home/../etc"},
      {{tree_ + "/to-etc"}, kForbidden + tree_ + "/to-etc"},
      {{"relative/a"}, kForbidden + "relative/a"},
      {{"-rf"}, kForbidden + "-rf"},
      {{""}, kForbidden},
      {{tree_ + "/a", tree_ + "/b", "/etc"}, kForbidden + "/etc"},
      {{tree_ + "/a", tree_ + "/line\nfeed"}, kInvalidChar},
      {{tree_ + "/a", tree_ + "/cr\rhere"}, kInvalidChar},
      {{tree_ + "/a", missing}, missing + ": No such file or directory (os error 2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paths.back());
    EXPECT_EQ(force_delete_admin(c.paths), c.error);
  }
  // Checked after the loop, so a single start in any case fails the test; the valid items listed
  // beside a refused one must survive as well.
  EXPECT_TRUE(pkexec_.calls().empty());
  EXPECT_TRUE(exists_no_follow(tree_ + "/a"));
  EXPECT_TRUE(exists_no_follow(tree_ + "/b"));
  EXPECT_TRUE(exists_no_follow(tree_ + "/to-etc"));
}

TEST_F(AdminDelete, PathsReachTheScriptWholeAndAreNeverRunAsShellText) {
  // Read as shell text, these would open a quote, run a command, split into two commands, match
  // other files or break at the space.
  const std::vector<std::string> names = {"it's", "$(touch pwned)", "a;b", "*", "`touch pwned`", "-rf x"};
  std::vector<std::string> paths;
  for (const std::string& name : names) {
    paths.push_back(tree_ + "/" + name);
    touch(paths.back());
  }
  touch(tree_ + "/keep");
  // A "touch pwned" that did run would write to the working folder, so the test moves to where it
  // later looks for that file.
  ASSERT_EQ(chdir(tree_.c_str()), 0);
  EXPECT_EQ(force_delete_admin(paths), std::nullopt);
  // Leaves the tree again, because the working folder belongs to the whole process and would
  // outlast this test.
  ASSERT_EQ(chdir("/"), 0);

  for (const std::string& path : paths) EXPECT_FALSE(exists_no_follow(path)) << path;
  EXPECT_TRUE(exists_no_follow(tree_ + "/keep"));  // "*" was a name, not a pattern
  EXPECT_FALSE(exists_no_follow(tree_ + "/pwned"));
  const std::vector<fakes::RecordedCall> calls = pkexec_.calls();
  ASSERT_EQ(calls.size(), 1u);
  const std::vector<std::string>& args = calls[0].args;
  // Stops here if arguments are missing, since the lines below index up to 4.
  ASSERT_GE(args.size(), 5u);
  EXPECT_EQ(args[0], "--disable-internal-agent");
  EXPECT_EQ(args[1], "/bin/sh");
  EXPECT_EQ(args[2], "-c");
  EXPECT_EQ(args[3].find(tree_), std::string::npos);  // the script holds no item path
  EXPECT_EQ(args[4], "tandemix-admin-delete");
  EXPECT_EQ(item_args(), paths);
}

TEST_F(AdminDelete, ProtectedItemsAndLinksAreRemoved) {
  const std::string immutable = tree_ + "/immutable.txt";
  const std::string folder = tree_ + "/folder";
  const std::string append_only = folder + "/log.txt";
  // Lies beside the tree and is reached only through links. The script skips find for an item that
  // is itself a link, and find passes chattr only files and folders, so inner-link is left out
  // too.
  const std::string outside = tmp_ / "outside.txt";
  const std::string link = tree_ + "/link-to-outside";
  const std::string dangling = tree_ + "/dangling";
  touch(immutable);
  fs::create_directory(folder);
  touch(append_only);
  touch(outside);
  fs::create_symlink(outside, link);
  fs::create_symlink(outside, folder + "/inner-link");
  fs::create_symlink(tree_ + "/nothing-here", dangling);
  // The flags come last because an immutable file could no longer be written.
  if (!flag("+i", immutable) || !flag("+a", append_only) || !flag("+i", outside)) {
    GTEST_SKIP() << "chattr is not possible here";
  }

  EXPECT_EQ(force_delete_admin({immutable, folder, link, dangling}), std::nullopt);

  for (const std::string& path : {immutable, folder, link, dangling}) EXPECT_FALSE(exists_no_follow(path)) << path;
  EXPECT_TRUE(exists_no_follow(outside));
  EXPECT_TRUE(is_protected(outside));  // the links went; their target kept its flag
}

TEST_F(AdminDelete, AnItemInAnImmutableFolderStaysAndIsNamed) {
  const std::string parent = tree_ + "/locked";
  const std::string item = parent + "/inside.txt";
  fs::create_directory(parent);
  touch(item);
  // Removing a name changes its parent folder, and an immutable parent refuses that even to root.
  // The script clears flags on the item and below, not above it.
  if (!flag("+i", parent)) GTEST_SKIP() << "chattr is not possible here";

  const std::optional<std::string> error = force_delete_admin({item});

  ASSERT_TRUE(error.has_value());
  // The run itself counts as a success, because the script ends with ls and not with rm's status;
  // the failure shows only when lstat still finds the item. Nothing is mounted inside, so the
  // output follows the item directly.
  const std::string head = "Nicht gelöscht:\n" + item + "\n\nAusgabe:\n";
  EXPECT_EQ(error->substr(0, head.size()), head);
  EXPECT_NE(error->find("final-exit=1"), std::string::npos) << *error;
  const std::string ls_line_end = " " + item;  // the trimmed output ends with its ls line
  EXPECT_EQ(error->substr(error->size() - ls_line_end.size()), ls_line_end) << *error;
  EXPECT_TRUE(exists_no_follow(item));
  EXPECT_TRUE(is_protected(parent));  // the parent folder is never touched
}

// As root a recursive delete would empty a drive mounted inside the item: the run stays on the
// item's file system, leaves the drive as it was and names it.
TEST_F(AdminDelete, ADriveMountedInsideTheItemIsLeftAsItIsAndNamed) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  const std::string item = tree_ + "/item";
  const std::string drive = item + "/sub/drive";
  fs::create_directories(drive);
  touch(item + "/own.txt");
  touch(item + "/sub/own too.txt");
  // A tmpfs is a file system of its own, which is where find's -xdev and rm's --one-file-system
  // stop.
  ASSERT_EQ(mount("none", drive.c_str(), "tmpfs", 0, "size=1m"), 0);
  touch(drive + "/kept.txt", "on the drive");
  touch(drive + "/locked.txt");
  // The flag is an extra here: where it cannot be set, the rest of the test still runs.
  const bool locked = flag("+i", drive + "/locked.txt");
  touch(tree_ + "/other.txt");

  // The second item shows that the loop goes on after the first could not be removed completely.
  const std::optional<std::string> error = force_delete_admin({item, tree_ + "/other.txt"});

  ASSERT_TRUE(error.has_value());
  const std::string head = "Nicht gelöscht:\n" + item + "\n\nDarin eingehängt, nicht angetastet:\n" + drive + "\n\nAusgabe:\n";
  EXPECT_EQ(error->substr(0, head.size()), head) << *error;
  EXPECT_TRUE(exists_no_follow(drive + "/kept.txt"));
  EXPECT_TRUE(exists_no_follow(drive + "/locked.txt"));
  if (locked) {
    EXPECT_TRUE(is_protected(drive + "/locked.txt"));  // its flag was not cleared
  }
  EXPECT_FALSE(exists_no_follow(item + "/own.txt"));
  EXPECT_FALSE(exists_no_follow(item + "/sub/own too.txt"));
  EXPECT_FALSE(exists_no_follow(tree_ + "/other.txt"));
  // Must come before the unmount, after which this path no longer leads to the file.
  if (locked) chattr("-i", drive + "/locked.txt");
  EXPECT_EQ(umount2(drive.c_str(), MNT_DETACH), 0);
}

TEST_F(AdminDelete, TheRunnersOwnFailuresAreTheError) {
  const std::string item = tree_ + "/a.txt";
  touch(item);
  struct Case {
    int status;
    std::string err;
    std::string error;
  };
  const std::string refusal = "Error executing command as another user: Not authorized\n\nThis incident has been reported.\n";
  // Status 126 with a message passes that message on unchanged, 127 with the missing-agent text
  // becomes the page's key, and a failure without any message gets the fixed German text.
  const Case cases[] = {
      {126, refusal, refusal},
      {127, "Error executing command as another user: No authentication agent found.\n", "err.admin.noAuthService"},
      {1, "", "Befehl fehlgeschlagen"},
  };
  // The same item serves every round, so it has to survive each one; once gone, the next answer
  // would be a "not found" text.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    pkexec_.set_status(c.status);
    pkexec_.set_error(c.err);
    EXPECT_EQ(force_delete_admin({item}), c.error);
  }
  {
    ScopedProgramOverride missing(Program::Pkexec, tmp_ / "no-such-runner");
    EXPECT_EQ(force_delete_admin({item}), "No such file or directory (os error 2)");
  }
  EXPECT_TRUE(exists_no_follow(item));
}

// The real pkexec where no authority answers (no system bus): the page gets its own text that
// says what is missing, and nothing was deleted.
TEST_F(AdminDelete, WithoutAnAuthorityTheAnswerSaysWhatIsMissing) {
  if (geteuid() != 0) GTEST_SKIP() << "pkexec reads the bus address from the environment only when run by root";
  const std::string item = tree_ + "/a.txt";
  touch(item);
  ScopedProgramOverride real(Program::Pkexec, "/usr/bin/pkexec");
  // The slash binds before the plus, so the address is "unix:path=" followed by the full path of a
  // socket that was not created.
  test_support::ScopedEnv no_bus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + tmp_ / "no-bus");

  EXPECT_EQ(force_delete_admin({item}), "err.admin.noAuthService");
  EXPECT_TRUE(exists_no_follow(item));
}

TEST_F(AdminDelete, ANameThatIsNotUtf8IsDeletedAsItself) {
  // The single byte E9 is not valid UTF-8, and a lossy conversion would turn it into EF BF BD, the
  // name of the second file. Converting the path on its way to rm would thus delete the wrong
  // file.
  const std::string latin1 = tree_ + "/caf\xE9";
  const std::string replacement = tree_ + "/caf\xEF\xBF\xBD";
  touch(latin1);
  touch(replacement);

  EXPECT_EQ(force_delete_admin({latin1}), std::nullopt);
  EXPECT_FALSE(exists_no_follow(latin1));
  EXPECT_TRUE(exists_no_follow(replacement));
  EXPECT_EQ(item_args(), std::vector<std::string>{latin1});
}

}  // namespace
}  // namespace tandemix
