/*
 * Checks the naming, copying and replacing of dropped items on real files in temporary folders.
 * Most tests end by listing the folder, hidden names included, because a leftover sibling is as
 * much a failure as a wrong content. The routes a file system would rarely take are forced by
 * swapping the rename calls for functions that refuse with a chosen errno, and a bind mount
 * supplies a target that cannot be moved.
 */
#include "bridge/drop_placement.h"

#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>

#include "../../tests/support/rerun_test.h"
#include "../../tests/support/file_bytes.h"
#include "../../tests/support/temp_folder.h"
#include "core/file_functions.h"

namespace tandemix::bridge {
namespace {

namespace fs = std::filesystem;


// The names in the folder, hidden ones too.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  // Directory order is unspecified; sorted, the names can be compared with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

class DropPlacementTest : public ::testing::Test {
 protected:
  // Creates or empties the file and gives its path; a folder within `name` must exist already.
  std::string file(const std::string& name, const std::string& text) {
    std::ofstream(tmp_ / name) << text;
    return tmp_ / name;
  }
  test_support::TempFolder tmp_;
};

TEST(DropPlacement, SiblingNamesAreHiddenBesideTheTargetWithAnUpperCaseUuid) {
  const std::string sibling = hidden_sibling("/some/folder/report.pdf");
  // The fixed 4 and the choice of 8, 9, A or B are the version and variant bits that random_uuid
  // forces; the other digits are random.
  EXPECT_TRUE(std::regex_match(sibling, std::regex("/some/folder/\\.tandemix-[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-"
                                                   "[89AB][0-9A-F]{3}-[0-9A-F]{12}-report\\.pdf")))
      << sibling;
  EXPECT_NE(hidden_sibling("/x/a"), hidden_sibling("/x/a"));
}

TEST_F(DropPlacementTest, KeepBothTakesTheFirstNumberedNameThatNothingHolds) {
  struct Case {
    const char* fact;
    std::vector<std::string> taken;  // names made first; "@name" is a dangling link
    std::string dropped;
    std::string expected;
  };
  const Case cases[] = {
      {"a free name is used as it is", {}, "report.pdf", "report.pdf"},
      {"the number goes before the extension", {"report.pdf"}, "report.pdf", "report 2.pdf"},
      {"taken numbers are passed over", {"report.pdf", "report 2.pdf"}, "report.pdf", "report 3.pdf"},
      {"a dangling link counts as taken", {"report.pdf", "@report 2.pdf"}, "report.pdf", "report 3.pdf"},
      {"a dangling link at the name itself", {"@link.txt"}, "link.txt", "link 2.txt"},
      {"no extension", {"README"}, "README", "README 2"},
      {"a leading dot starts no extension", {".bashrc"}, ".bashrc", ".bashrc 2"},
      {"only the last extension", {"archive.tar.gz"}, "archive.tar.gz", "archive.tar 2.gz"},
      {"a trailing dot starts none", {"name."}, "name.", "name. 2"},
      {"a folder", {"photos/"}, "photos", "photos 2"},
  };
  for (const Case& c : cases) {
    // A folder for each row, since names taken by one row would shift the numbers expected in the
    // next.
    test_support::TempFolder folder;
    for (const std::string& name : c.taken) {
      // The mark is cut off for the link's own name. A trailing slash makes a folder instead, and
      // any other name a small file.
      if (name[0] == '@') fs::create_symlink("/nowhere", folder / name.substr(1));
      else if (name.back() == '/') fs::create_directory(folder / name);
      else std::ofstream(folder / name) << "x";
    }
    Result<std::string> target = keep_both_target(folder / c.dropped);
    ASSERT_TRUE(target.ok()) << c.fact << ": " << target.error().text();
    EXPECT_EQ(target.value(), folder / c.expected) << c.fact;
  }
}

TEST_F(DropPlacementTest, KeepBothGivesUpWhenEveryNumberIsTaken) {
  file("a.txt", "x");
  // Takes the 9998 numbered names, which with "a.txt" itself leaves the search none to return.
  for (int n = 2; n <= 9999; ++n) file("a " + std::to_string(n) + ".txt", "");
  Result<std::string> target = keep_both_target(tmp_ / "a.txt");
  ASSERT_FALSE(target.ok());
  EXPECT_EQ(target.error().text(), "No free file name available");
}

TEST_F(DropPlacementTest, ACopyToAFreeNameRefusesATakenOneAndLeavesNothingOfAFailure) {
  const std::string source = file("source.txt", "new");
  file("taken.txt", "old");
  Status refused = copy_to_free_name(source, tmp_ / "taken.txt");
  ASSERT_FALSE(refused.ok());
  // The refusal must be for the taken name, and the copy, having made nothing, must not remove the
  // file it met.
  EXPECT_EQ(refused.error().code, EEXIST);
  EXPECT_EQ(test_support::file_bytes(tmp_ / "taken.txt"), "old");

  fs::create_directories(tmp_ / "tree/sub");
  file("tree/a", "a");
  // A pipe cannot be copied, so the whole tree fails; its place in a subfolder sets it beside
  // content that can be copied, and none of that may remain.
  ASSERT_EQ(::mkfifo((tmp_ / "tree/sub/pipe").c_str(), 0600), 0);
  EXPECT_FALSE(copy_to_free_name(tmp_ / "tree", tmp_ / "tree copy").ok());
  EXPECT_FALSE(fs::exists(tmp_ / "tree copy"));
}

TEST_F(DropPlacementTest, OverwriteReplacesWhateverIsThereWithoutFollowingLinks) {
  struct Case {
    const char* fact;
    // Also gets the folder, for rows that need a second file beside the target.
    void (*make_target)(const std::string& target, const std::string& folder);
    bool source_is_folder;
  };
  const Case cases[] = {
      {"a file", [](const std::string& t, const std::string&) { std::ofstream(t) << "old"; }, false},
      {"nothing", [](const std::string&, const std::string&) {}, false},
      {"a dangling link", [](const std::string& t, const std::string&) { fs::create_symlink("/nowhere", t); }, false},
      {"a link to a file",
       [](const std::string& t, const std::string& folder) {
         std::ofstream(folder + "/linked.txt") << "linked";
         fs::create_symlink(folder + "/linked.txt", t);
       },
       false},
      {"a folder replaced by a file",
       [](const std::string& t, const std::string&) {
         fs::create_directories(t + "/inner");
         std::ofstream(t + "/inner/old") << "old";
       },
       false},
      {"a file replaced by a folder", [](const std::string& t, const std::string&) { std::ofstream(t) << "old"; }, true},
      {"a folder replaced by a folder",
       [](const std::string& t, const std::string&) {
         fs::create_directories(t);
         std::ofstream(t + "/old") << "old";
       },
       true},
  };
  for (const Case& c : cases) {
    // Source and target lie in separate folders, so the listing of `into` holds only the target,
    // what the row put there and anything left over.
    test_support::TempFolder from, into;
    std::string source = from / "source";
    if (c.source_is_folder) {
      fs::create_directory(source);
      std::ofstream(source + "/inside") << "new";
    } else {
      std::ofstream(source) << "new";
    }
    const std::string target = into / "target";
    c.make_target(target, into.path());
    Status placed = copy_into_place(source, target);
    ASSERT_TRUE(placed.ok()) << c.fact << ": " << placed.error().text_with_path();
    // The link itself must have been replaced; writing through it would leave it in place.
    EXPECT_FALSE(fs::is_symlink(target)) << c.fact;
    EXPECT_EQ(test_support::file_bytes(c.source_is_folder ? target + "/inside" : target), "new") << c.fact;
    if (c.source_is_folder) {
      // The old folder is replaced, not merged: its "old" must be gone.
      EXPECT_EQ(names_in(target), std::vector<std::string>{"inside"}) << c.fact;
    }
    std::vector<std::string> expected{"target"};
    // Put in front because names_in sorts, and "linked.txt" comes before "target".
    if (fs::exists(into / "linked.txt")) expected.insert(expected.begin(), "linked.txt");
    EXPECT_EQ(names_in(into.path()), expected) << c.fact << ": no hidden sibling is left";
    if (fs::exists(into / "linked.txt")) {
      // The file the old link pointed to keeps its content.
      EXPECT_EQ(test_support::file_bytes(into / "linked.txt"), "linked") << c.fact;
    }
  }
}

// The seam's refusals: the exchange always, and the move of the copy into the target's name.
std::string g_refused_move_to;
// Any errno but EINVAL sends copy_into_place straight to moving the old item aside, whatever the
// two items are.
int refuse_exchange(const char*, const char*) {
  errno = EXDEV;
  return -1;
}
// EINVAL is the one errno that lets two non-folders be replaced by a plain rename.
int refuse_exchange_as_unsupported(const char*, const char*) {
  errno = EINVAL;
  return -1;
}
// Stands in for a call that must not be reached: if folders were replaced this way, the placing
// would fail with EACCES.
int refuse_replace(const char*, const char*) {
  errno = EACCES;
  return -1;
}
int exclusive_rename_refusing_move_in(const char* from, const char* to) {
  // Refuses only the new copy's move into the target's name. Putting the old item back has the
  // same destination and also comes from a hidden name, but that folder holds "old" and no
  // "inside", so it goes through.
  if (to == g_refused_move_to && std::strstr(from, "/.tandemix-") && fs::exists(std::string(from) + "/inside")) {
    errno = EACCES;
    return -1;
  }
  return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

TEST_F(DropPlacementTest, WhenTheExchangeIsRefusedTheOldItemStaysUntilTheNewOneIsIn) {
  fs::create_directory(tmp_ / "new");
  file("new/inside", "new");
  fs::create_directory(tmp_ / "dir");
  file("dir/old", "old");
  const std::string target = tmp_ / "dir";

  {
    // Two seams are needed: the exchange and the plain rename go through PlaceCalls, while the
    // exclusive moves go through the calls of rename_no_replace.
    ScopedPlaceCalls no_exchange({refuse_exchange, refuse_replace});
    g_refused_move_to = target;
    ScopedRenameCalls no_move_in({exclusive_rename_refusing_move_in, ::link});
    Status placed = copy_into_place(tmp_ / "new", target);
    ASSERT_FALSE(placed.ok());
    // The error of the refused move is reported, not the EXDEV of the exchange before it.
    EXPECT_EQ(placed.error().code, EACCES);
    // The old folder went aside and came back under its own name.
    EXPECT_EQ(names_in(target), std::vector<std::string>{"old"});
    EXPECT_EQ(test_support::file_bytes(tmp_ / "dir/old"), "old");
    EXPECT_EQ(names_in(tmp_.path()), (std::vector<std::string>{"dir", "new"})) << "no sibling, nothing aside";
  }
  {
    ScopedPlaceCalls no_exchange({refuse_exchange, refuse_replace});
    // Now only the exchange is refused, so the same route runs to its end: old folder aside, copy
    // in, old folder removed. It starts from the intact "dir" the block above left.
    ASSERT_TRUE(copy_into_place(tmp_ / "new", target).ok());
    EXPECT_EQ(names_in(target), std::vector<std::string>{"inside"});
    EXPECT_EQ(names_in(tmp_.path()), (std::vector<std::string>{"dir", "new"}));
  }
}

// Counts the plain renames, which shows the route taken where the resulting files alone would not.
int g_replaces = 0;
int counting_replace(const char* from, const char* to) {
  ++g_replaces;
  return ::rename(from, to);
}

TEST_F(DropPlacementTest, WithoutExchangesTwoFilesAreReplacedByOneRenameAndFoldersGoAside) {
  ScopedPlaceCalls unsupported({refuse_exchange_as_unsupported, counting_replace});
  const std::string source = file("source", "new");
  file("file", "old");
  // File over file: the exchange fails with EINVAL, neither item is a folder, and one rename
  // finishes the work.
  ASSERT_TRUE(copy_into_place(source, tmp_ / "file").ok());
  EXPECT_EQ(test_support::file_bytes(tmp_ / "file"), "new");
  EXPECT_EQ(g_replaces, 1);

  fs::create_directory(tmp_ / "folder");
  file("folder/old", "old");
  // File over folder with the same EINVAL: the folder check turns the plain rename down, so the
  // count stays at 1.
  ASSERT_TRUE(copy_into_place(source, tmp_ / "folder").ok());
  EXPECT_EQ(test_support::file_bytes(tmp_ / "folder"), "new");
  EXPECT_EQ(g_replaces, 1) << "a folder is not replaced by a plain rename";
  EXPECT_EQ(names_in(tmp_.path()), (std::vector<std::string>{"file", "folder", "source"}));
}

TEST_F(DropPlacementTest, AFailedCopyLeavesTheTargetAndNoSibling) {
  file("target", "old");
  // The copy to the sibling fails before the target is looked at, so there is nothing to undo
  // there.
  Status placed = copy_into_place(tmp_ / "missing", tmp_ / "target");
  ASSERT_FALSE(placed.ok());
  EXPECT_EQ(placed.error().code, ENOENT);
  EXPECT_EQ(test_support::file_bytes(tmp_ / "target"), "old");
  EXPECT_EQ(names_in(tmp_.path()), std::vector<std::string>{"target"});
}

TEST(DropPlacementMount, ABindMountedTargetIsBusyAndKeepsItsContent) {
  // Run in a mount namespace of its own, so the mount below is not seen by the rest of the system.
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  test_support::TempFolder tmp;
  fs::create_directories(tmp / "mounted");
  std::ofstream(tmp / "mounted/kept") << "kept";
  fs::create_directories(tmp / "target");
  // Makes the target a mount point, which the kernel refuses to rename. The exchange fails with
  // EBUSY, which is not EINVAL, so the old item would be moved aside; that rename is refused as
  // well, and its error is the one returned.
  ASSERT_EQ(::mount((tmp / "mounted").c_str(), (tmp / "target").c_str(), nullptr, MS_BIND, nullptr), 0)
      << std::strerror(errno);
  std::ofstream(tmp / "source") << "new";
  Status placed = copy_into_place(tmp / "source", tmp / "target");
  ASSERT_FALSE(placed.ok());
  EXPECT_EQ(placed.error().code, EBUSY);
  EXPECT_EQ(test_support::file_bytes(tmp / "target/kept"), "kept");
  // The finished copy under the hidden name must be gone, although it was complete when the moves
  // failed.
  EXPECT_EQ(names_in(tmp.path()), (std::vector<std::string>{"mounted", "source", "target"}));
  ::umount2((tmp / "target").c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace tandemix::bridge
