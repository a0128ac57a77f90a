/*
 * Runs the shared file operations against a real file system and checks both the returned status
 * and what is left on disk, since a correct error text would not show that a refused call touched
 * nothing. Statuses are turned into strings, so one comparison covers kind, message and path, and
 * an answer can come from another process. The rename tests run once for each entry of
 * kMechanisms, swapping system calls for the whole process while a fixture lives. Permission tests
 * do their calls as an unprivileged user, and tests that mount something ask for a private mount
 * namespace first.
 */
#include "core/file_functions.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../tests/support/rerun_test.h"
#include "../../tests/support/scratch_dir.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::ScratchDir;

// Creates or truncates the file. The temporary stream is closed at the end of the statement, so
// the content is written out before the next call.
void write_file(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// A file that cannot be opened reads as an empty string, so comparing with "K" also proves that
// the file is still there.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Looks at the entry without following a link, so a dangling link counts as present. It does not
// use exists_no_follow, which is itself under test.
bool exists_entry(const std::string& path) { return fs::symlink_status(path).type() != fs::file_type::not_found; }

// "ok", or the kind's number and the error's text: comparable across a process boundary.
std::string describe(const Status& status) {
  if (status.ok()) return "ok";
  return std::to_string(static_cast<int>(status.error().kind)) + " " + status.error().text_with_path();
}

// Builds the same form as describe, so the two can be compared directly.
std::string describe_error(IoErrorKind kind, const std::string& text) {
  return std::to_string(static_cast<int>(kind)) + " " + text;
}

// Hands the whole scratch folder to user 65534 so that it may work there (root only).
void hand_to_unprivileged(const ScratchDir& scratch) {
  if (geteuid() != 0) return;
  // Mode 0755: the other user must be able to enter the folder.
  fs::permissions(scratch.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
  // The iterator does not descend into linked folders and lchown changes a link itself, so nothing
  // outside the scratch folder changes owner.
  for (const auto& entry : fs::recursive_directory_iterator(scratch.path())) {
    // A failed ASSERT leaves only this helper; the calling test goes on with the failure recorded.
    ASSERT_EQ(lchown(entry.path().c_str(), 65534, 65534), 0) << entry.path();
  }
  // The iteration lists what is inside the folder but not the folder itself, hence the separate
  // call.
  ASSERT_EQ(lchown(scratch.path().c_str(), 65534, 65534), 0);
}

TEST(NoFollowTests, JudgeTheEntryItselfNotWhereALinkPoints) {
  ScratchDir scratch;
  write_file(scratch / "file", "x");
  fs::create_directory(scratch / "dir");
  fs::create_symlink(scratch / "nowhere", scratch / "dangling");
  fs::create_directory_symlink(scratch / "dir", scratch / "dirlink");
  struct Case {
    std::string path;
    bool exists;
    bool folder;
  };
  // "file/below" fails because a file is used as a folder, and the empty path because it names
  // nothing: any lstat error reads as false.
  const Case cases[] = {
      {scratch / "file", true, false},
      {scratch / "dir", true, true},
      {scratch / "dangling", true, false},
      {scratch / "dirlink", true, false},
      {scratch / "missing", false, false},
      {scratch / "file/below", false, false},
      {"", false, false},
      {scratch / "file" + "\0-cut-here"s, false, false},  // cut at the NUL this would be the file
      {scratch / "dir" + "\0-cut-here"s, false, false},   // cut at the NUL this would be the folder
  };
  for (const Case& c : cases) {
    EXPECT_EQ(exists_no_follow(c.path), c.exists) << c.path;
    EXPECT_EQ(is_folder_no_follow(c.path), c.folder) << c.path;
  }
}

// Replacements behave like a system call: the comma expression sets errno first and then returns
// -1. EINVAL, ENOTSUP and ENOSYS are the values that send rename_no_replace to its fallback; any
// other errno is returned as the error.
int refuse_with_einval(const char*, const char*) { return errno = EINVAL, -1; }
int refuse_with_enotsup(const char*, const char*) { return errno = ENOTSUP, -1; }
int refuse_with_enosys(const char*, const char*) { return errno = ENOSYS, -1; }
// Used in place of link. Only EEXIST ends the fallback there, so EPERM leads on to the existence
// test and the plain rename.
int refuse_with_eperm(const char*, const char*) { return errno = EPERM, -1; }
// ScopedRenameCalls replaces both calls together, so a fallback that should succeed through a link
// needs the real one passed in.
int system_link(const char* from, const char* to) { return link(from, to); }

// The ways a rename can go: the system's exclusive rename, and the fallbacks for file systems
// that lack it (through a hard link, or by test and plain rename where links are refused too).
struct Mechanism {
  const char* name;
  // None leaves the system's own calls in place.
  std::optional<RenameCalls> calls;
  const char* refusal;  // the text of an existing destination's error
};

// googletest finds this by argument lookup and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const Mechanism& mechanism, std::ostream* out) { *out << mechanism.name; }

// The first entry needs a scratch file system that supports exclusive renames. Elsewhere the call
// would take the fallback and give the other refusal text.
const Mechanism kMechanisms[] = {
    {"exclusive rename", std::nullopt, "File exists (os error 17)"},
    {"fallback after EINVAL", RenameCalls{refuse_with_einval, system_link}, "Ziel existiert bereits"},
    {"fallback after ENOTSUP", RenameCalls{refuse_with_enotsup, system_link}, "Ziel existiert bereits"},
    {"fallback after ENOSYS", RenameCalls{refuse_with_enosys, system_link}, "Ziel existiert bereits"},
    {"fallback without hard links", RenameCalls{refuse_with_einval, refuse_with_eperm}, "Ziel existiert bereits"},
};

class RenameNoReplace : public ::testing::TestWithParam<Mechanism> {
 protected:
  void SetUp() override {
    // Built in place because ScopedRenameCalls cannot be copied, and the process-wide pointer
    // refers to the copy of the calls inside this very object.
    if (GetParam().calls) calls_.emplace(*GetParam().calls);
  }
  // Each test gets a fresh fixture, whose end restores the system's calls, so two replacements
  // never overlap.
  std::optional<ScopedRenameCalls> calls_;
  ScratchDir scratch_;
};

TEST_P(RenameNoReplace, MovesFilesFoldersAndLinksToAFreeName) {
  write_file(scratch_ / "a.txt", "A");
  fs::create_directory(scratch_ / "folder");
  write_file(scratch_ / "folder/inner.txt", "I");
  fs::create_symlink("somewhere/else", scratch_ / "link");

  ASSERT_EQ(describe(rename_no_replace(scratch_ / "a.txt", scratch_ / "b.txt")), "ok");
  EXPECT_FALSE(exists_entry(scratch_ / "a.txt"));
  EXPECT_EQ(read_file(scratch_ / "b.txt"), "A");
  // The link fallback raises the count to 2 and unlinking the old name brings it back to 1; a
  // leftover name would show here.
  EXPECT_EQ(fs::hard_link_count(scratch_ / "b.txt"), 1u);

  // Folders cannot be hard linked, so every fallback entry goes through the existence test and
  // plain rename here.
  ASSERT_EQ(describe(rename_no_replace(scratch_ / "folder", scratch_ / "moved")), "ok");
  EXPECT_EQ(read_file(scratch_ / "moved/inner.txt"), "I");
  EXPECT_FALSE(exists_entry(scratch_ / "folder"));

  ASSERT_EQ(describe(rename_no_replace(scratch_ / "link", scratch_ / "link2")), "ok");
  // The link must move as it is, with its text unchanged, although its target does not exist.
  EXPECT_EQ(fs::read_symlink(scratch_ / "link2"), "somewhere/else");
  EXPECT_FALSE(exists_entry(scratch_ / "link"));
}

TEST_P(RenameNoReplace, RefusesEveryExistingDestinationAndLeavesBoth) {
  const std::string refusal = describe_error(IoErrorKind::AlreadyExists, GetParam().refusal);
  write_file(scratch_ / "a.txt", "A");
  write_file(scratch_ / "b.txt", "B");
  EXPECT_EQ(describe(rename_no_replace(scratch_ / "a.txt", scratch_ / "b.txt")), refusal);
  EXPECT_EQ(read_file(scratch_ / "a.txt"), "A");
  EXPECT_EQ(read_file(scratch_ / "b.txt"), "B");

  // A test that followed the link would find nothing behind it and take the name as free; the
  // plain rename would then replace the link.
  fs::create_symlink(scratch_ / "nowhere", scratch_ / "dangling");
  EXPECT_EQ(describe(rename_no_replace(scratch_ / "a.txt", scratch_ / "dangling")), refusal);
  EXPECT_TRUE(fs::is_symlink(scratch_ / "dangling"));
  EXPECT_EQ(read_file(scratch_ / "a.txt"), "A");

  // A plain rename would silently replace an empty folder.
  fs::create_directory(scratch_ / "src");
  write_file(scratch_ / "src/keep.txt", "K");
  fs::create_directory(scratch_ / "empty");
  EXPECT_EQ(describe(rename_no_replace(scratch_ / "src", scratch_ / "empty")), refusal);
  EXPECT_EQ(read_file(scratch_ / "src/keep.txt"), "K");
  EXPECT_TRUE(fs::is_directory(scratch_ / "empty"));
}

TEST_P(RenameNoReplace, AMissingSourceIsNotFound) {
  // In the fallbacks the failed link gives no EEXIST and the destination is free, so the final
  // rename is what reports the missing source.
  const Status status = rename_no_replace(scratch_ / "missing", scratch_ / "b");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().kind, IoErrorKind::NotFound);
  EXPECT_FALSE(exists_entry(scratch_ / "b"));
}

TEST_P(RenameNoReplace, APathWithANulByteIsRefusedNotCut) {
  write_file(scratch_ / "a", "A");
  const std::string nul_error = describe_error(IoErrorKind::InvalidInput, "Pfad enthält ein Nullbyte");
  // Cut at the NUL, this would be the existing "a" and the rename would succeed.
  EXPECT_EQ(describe(rename_no_replace(scratch_ / "a" + "\0.txt"s, scratch_ / "b")), nul_error);
  EXPECT_EQ(describe(rename_no_replace(scratch_ / "a", scratch_ / "b" + "\0.txt"s)), nul_error);
  EXPECT_EQ(read_file(scratch_ / "a"), "A");
  EXPECT_FALSE(exists_entry(scratch_ / "b"));
}

INSTANTIATE_TEST_SUITE_P(Mechanisms, RenameNoReplace, ::testing::ValuesIn(kMechanisms),
                         [](const auto& info) {
                           // Test names may not hold spaces, so "fallback after EINVAL" becomes
                           // "fallbackafterEINVAL". The names must still differ from each other
                           // once stripped.
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c) {
                             // The cast is needed because isalnum is undefined for negative char
                             // values.
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

TEST(RenameNoReplaceFallback, TakesBackTheLinkWhenTheSourceCannotBeUnlinked) {
  // Installed before the branch, because the unprivileged side is the one that makes the rename.
  ScopedRenameCalls no_exclusive_rename({refuse_with_einval, system_link});
  // The same test body serves both sides: this branch makes the one call on the prepared folder
  // and hands its text back, the rest prepares and judges.
  if (test_support::running_unprivileged()) {
    const std::string root = test_support::unprivileged_fixture();
    test_support::answer_from_unprivileged(describe(rename_no_replace(root + "/from/a.txt", root + "/to/a.txt")));
    return;
  }
  ScratchDir scratch;
  fs::create_directory(scratch / "from");
  fs::create_directory(scratch / "to");
  write_file(scratch / "from/a.txt", "A");
  // Root ignores folder permissions, so the call has to come from another user. Owning the file
  // also matters, as Linux may refuse hard links to files of other users.
  hand_to_unprivileged(scratch);
  // The source's folder is not writable: linking works, unlinking the source does not.
  fs::permissions(scratch / "from", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                        fs::perms::others_exec);

  const auto result = test_support::ask_unprivileged(scratch.path());
  if (!result) GTEST_SKIP() << "needs root to switch to an unprivileged user";

  // Only the kind is compared, as a prefix. It must come from the failed unlink of the source,
  // whose errno is saved before the new name is taken back.
  EXPECT_EQ(result->rfind(std::to_string(static_cast<int>(IoErrorKind::PermissionDenied)) + " ", 0), 0u) << *result;
  EXPECT_EQ(read_file(scratch / "from/a.txt"), "A");
  EXPECT_FALSE(exists_entry(scratch / "to/a.txt"));
  // The count would be 2 if the new name had stayed behind somewhere.
  EXPECT_EQ(fs::hard_link_count(scratch / "from/a.txt"), 1u);
}

TEST(RemovePath, RemovesEachKindOfEntryByItsOwnMetadata) {
  ScratchDir scratch;
  fs::create_directory(scratch / "target");
  write_file(scratch / "target/keep.txt", "K");
  write_file(scratch / "file", "F");
  fs::create_directory(scratch / "empty");
  fs::create_symlink(scratch / "nowhere", scratch / "dangling");
  fs::create_directory_symlink(scratch / "target", scratch / "dirlink");
  fs::create_directory_symlink(scratch / "target", scratch / "dirlink2");
  // Opening a fifo for reading can block until a writer comes, so it has to be removed without
  // being opened.
  ASSERT_EQ(mkfifo((scratch / "fifo").c_str(), 0600), 0);

  const std::string paths[] = {
      scratch / "missing",  scratch / "file", scratch / "empty", scratch / "dangling",
      scratch / "dirlink",  scratch / "dirlink2/",  // the trailing "/" must not lead into the folder
      scratch / "fifo",
  };
  for (const std::string& path : paths) {
    EXPECT_EQ(describe(remove_path(path)), "ok") << path;
    // The "/" is dropped for the check because the lookup would otherwise follow the link and
    // judge its target.
    EXPECT_FALSE(exists_entry(path.back() == '/' ? path.substr(0, path.size() - 1) : path)) << path;
  }
  EXPECT_EQ(read_file(scratch / "target/keep.txt"), "K");
}

TEST(RemovePath, RemovesATreeWithoutFollowingLinksOutOfIt) {
  ScratchDir scratch;
  fs::create_directories(scratch / "outside/sub");
  write_file(scratch / "outside/keep.txt", "K");
  write_file(scratch / "outside/sub/keep2.txt", "K2");
  fs::create_directories(scratch / "tree/sub/deeper");
  write_file(scratch / "tree/a.txt", "a");
  write_file(scratch / "tree/sub/deeper/c.txt", "c");
  fs::create_directory_symlink(scratch / "outside", scratch / "tree/to-outside");
  fs::create_directory_symlink(scratch / "outside", scratch / "tree/sub/deeper/to-outside");
  fs::create_symlink(scratch / "outside/keep.txt", scratch / "tree/sub/file-link");
  // Points from "deeper" back to "tree", so a walk that followed links would go round in a circle.
  fs::create_directory_symlink("../..", scratch / "tree/sub/deeper/up");

  EXPECT_EQ(describe(remove_path(scratch / "tree")), "ok");
  EXPECT_FALSE(exists_entry(scratch / "tree"));
  EXPECT_EQ(read_file(scratch / "outside/keep.txt"), "K");
  EXPECT_EQ(read_file(scratch / "outside/sub/keep2.txt"), "K2");
}

TEST(RemovePath, RemovesAVeryDeepTree) {
  ScratchDir scratch;
  std::string deepest = scratch / "deep";
  // The walk keeps one descriptor open for each level, 301 at the deepest point here ("deep" and
  // 300 below it), so the process limit must be above that.
  for (int i = 0; i < 300; ++i) deepest += "/d";
  fs::create_directories(deepest);
  write_file(deepest + "/leaf.txt", "x");
  EXPECT_EQ(describe(remove_path(scratch / "deep")), "ok");
  EXPECT_FALSE(exists_entry(scratch / "deep"));
}

TEST(RemovePath, RemovesAWideFolderWhoseListingChangesWhileItIsRead) {
  ScratchDir scratch;
  fs::create_directory(scratch / "wide");
  // With this many entries the listing is normally read in several batches, with removals in
  // between. The walk rereads the folder until a pass removes nothing.
  for (int i = 0; i < 3000; ++i) write_file(scratch / ("wide/file-" + std::to_string(i) + ".txt"), "x");
  EXPECT_EQ(describe(remove_path(scratch / "wide")), "ok");
  EXPECT_FALSE(exists_entry(scratch / "wide"));
}

TEST(RemovePath, APathWithANulByteIsRefusedNotCut) {
  ScratchDir scratch;
  fs::create_directory(scratch / "dir");
  write_file(scratch / "dir/keep.txt", "K");
  // Cut at the NUL, this would name "dir" and delete it with its content.
  EXPECT_EQ(describe(remove_path(scratch / "dir" + "\0/x"s)),
            describe_error(IoErrorKind::InvalidInput, "Pfad enthält ein Nullbyte"));
  EXPECT_EQ(read_file(scratch / "dir/keep.txt"), "K");
}

// Like rm --one-file-system: a file system mounted inside is neither entered nor emptied, the
// rest goes, and the call fails with the busy error of the mount point. A bind mount keeps the
// device number of its source, so folder and file bind mounts are cases of their own.
TEST(RemovePath, StaysOnTheFoldersOwnFileSystemInPrivateNamespace) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  struct Case {
    const char* name;
    bool folder;  // whether the mount point is a folder, else a file
    unsigned long flags;
    const char* type;  // of a fresh file system, or none for a bind mount of "outside"
  };
  // Each case is noticed differently: the tmpfs by its device number, the bound folder by its
  // mount root attribute, the bound file because unlinking it fails with EBUSY.
  const Case cases[] = {
      {"tmpfs", true, 0, "tmpfs"},
      {"bind mount of a folder", true, MS_BIND, nullptr},
      {"bind mount of a file", false, MS_BIND, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir scratch;
    fs::create_directories(scratch / "tree/sub");
    write_file(scratch / "tree/a.txt", "a");
    write_file(scratch / "tree/sub/b.txt", "b");
    const std::string point = scratch / "tree/sub/drive";
    const std::string outside = scratch / "outside";
    if (c.folder) {
      fs::create_directories(point);
      fs::create_directories(outside);
    } else {
      // A file can only be mounted over a file. The point stays empty underneath, so reading "K"
      // from it later proves that the mount is still in place.
      write_file(point, "");
      write_file(outside, "K");
    }
    // For the bind mounts the source is the outside entry; for tmpfs the source is only a label.
    ASSERT_EQ(mount(c.type ? "none" : outside.c_str(), point.c_str(), c.type, c.flags, nullptr), 0);
    // Written after mounting, so these files lie on the mounted side and not in the folder beneath
    // it.
    if (c.folder) {
      fs::create_directories(point + "/deep");
      write_file(point + "/keep.txt", "K");
      write_file(point + "/deep/keep2.txt", "K2");
    }

    // The walk notes the first mount point and goes on. Removing "sub" then fails as not empty,
    // which is passed over, and the noted busy error is returned at the end.
    EXPECT_EQ(describe(remove_path(scratch / "tree")),
              describe_error(IoErrorKind::Other, point + ": Device or resource busy (os error 16)"));

    EXPECT_EQ(read_file(c.folder ? point + "/keep.txt" : point), "K");
    if (c.folder) {
      EXPECT_EQ(read_file(point + "/deep/keep2.txt"), "K2");
    }
    EXPECT_FALSE(exists_entry(scratch / "tree/a.txt"));
    EXPECT_FALSE(exists_entry(scratch / "tree/sub/b.txt"));
    // Detached at once even if still in use, so that no mount is left inside the scratch folder
    // when this round ends.
    EXPECT_EQ(umount2(point.c_str(), MNT_DETACH), 0);
  }
}

// Every file and folder below the root, sorted: what a refused call must leave as it was.
std::vector<std::string> tree_listing(const std::string& root) {
  std::vector<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(root)) paths.push_back(entry.path());
  // Directory order is not fixed, so two listings are comparable only once sorted.
  std::sort(paths.begin(), paths.end());
  return paths;
}

// A last component "." or ".." names a folder by way of another, so removing "dir/." would
// empty dir and then fail; the root is never removed. Run chrooted into a tmpfs over /tmp of a
// private mount namespace: the cases name "/", ".." and ".", and a fault must not reach the
// machine, nor may the test leave a folder there.
TEST(RemovePath, RefusesTheRootAndPathsEndingInDotOrDotDotInPrivateNamespace) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  ASSERT_EQ(mount("none", "/tmp", "tmpfs", 0, "size=1m"), 0);
  // chroot does not move the working directory, which stays outside the new root until the chdir
  // below.
  ASSERT_EQ(chroot("/tmp"), 0);
  fs::create_directories("/top/here/dir");
  // One file at every level, so that a removal starting anywhere between the root and "dir"
  // changes the listing.
  for (const char* file : {"/keep.txt", "/top/keep.txt", "/top/here/keep.txt", "/top/here/dir/keep.txt"}) {
    write_file(file, "K");
  }
  // The relative cases count from here: ".." is /top, and "dir/.." is this folder itself.
  ASSERT_EQ(chdir("/top/here"), 0);
  const std::vector<std::string> before = tree_listing("/");
  const std::string dots = describe_error(IoErrorKind::InvalidInput, "Pfad endet auf „.“ oder „..“: ");
  const std::string root = describe_error(IoErrorKind::InvalidInput, "Pfad ist das Wurzelverzeichnis: ");
  // Slashes at the end are dropped before the test: "dir/..//" is judged as "dir/.." and "//" as
  // "/".
  const std::pair<std::string, std::string> refused[] = {
      {"dir/.", dots}, {"dir/..", dots},  {".", dots},     {"..", dots},       {"dir/./", dots},
      {"dir/..//", dots}, {"./.", dots},  {"/top/here/dir/.", dots},          {"/", root},
      {"//", root},
  };
  for (const auto& [path, error] : refused) {
    // The message names the path as it was given, not the trimmed one, so "dir/./" appears with
    // its last slash.
    EXPECT_EQ(describe(remove_path(path)), error + path);
    EXPECT_EQ(tree_listing("/"), before) << path;
  }

  // The counterpart: trailing slashes alone are no reason to refuse. The folder is made anew each
  // round because the round before removed it.
  for (const std::string path : {"dir/", "dir//"}) {
    fs::create_directories("/top/here/dir");
    write_file("/top/here/dir/keep.txt", "K");
    EXPECT_EQ(describe(remove_path(path)), "ok") << path;
    EXPECT_FALSE(exists_entry("/top/here/dir")) << path;
    EXPECT_EQ(read_file("/top/here/keep.txt"), "K") << path;
  }
}

TEST(RemovePath, AnUnprivilegedUserGetsPermissionDeniedAndTheProtectedEntryStays) {
  if (test_support::running_unprivileged()) {
    // Both answers travel back as one string, split by a line break, in the order expected below.
    const std::string root = test_support::unprivileged_fixture();
    test_support::answer_from_unprivileged(describe(remove_path(root + "/tree")) + "\n" +
                                           describe(remove_path(root + "/fixed/file.txt")));
    return;
  }
  ScratchDir scratch;
  fs::create_directories(scratch / "tree/locked");
  write_file(scratch / "tree/a.txt", "a");
  write_file(scratch / "tree/locked/keep.txt", "K");
  fs::create_directory(scratch / "fixed");
  write_file(scratch / "fixed/file.txt", "F");
  hand_to_unprivileged(scratch);
  // Removing an entry needs write permission on the folder that holds it, so these folders protect
  // their files whatever the files' own modes are.
  const auto read_only = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(scratch / "tree/locked", read_only);
  fs::permissions(scratch / "fixed", read_only);

  const auto seen = test_support::ask_unprivileged(scratch.path());
  if (!seen) GTEST_SKIP() << "needs root to switch to an unprivileged user";
  const std::string denied = std::to_string(static_cast<int>(IoErrorKind::PermissionDenied)) + " ";
  // The two errors come by different routes, the first from the walk inside a folder, the second
  // from removing a single entry, and both must name the entry that could not go.
  EXPECT_EQ(*seen, denied + (scratch / "tree/locked/keep.txt") + ": Permission denied (os error 13)\n" +
                       denied + (scratch / "fixed/file.txt") + ": Permission denied (os error 13)");
  // Nothing is claimed about tree/a.txt: the walk stops at the first error, and the order of the
  // listing decides whether that file went before it.
  EXPECT_EQ(read_file(scratch / "tree/locked/keep.txt"), "K");
  EXPECT_EQ(read_file(scratch / "fixed/file.txt"), "F");
}

}  // namespace
}  // namespace tandemix
