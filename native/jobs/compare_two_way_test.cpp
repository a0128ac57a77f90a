/*
 * Checks how compare_two_way merges two one-way comparisons into one list of directions and
 * conflicts. A table of small trees covers the decision per path, and separate tests cover a right
 * folder still to be made, the error texts and a cancelled run. Folders and helpers come from the
 * fixture of the one-way tests, with src_ as the left side and dst_ as the right. Lines are
 * compared in the answer's own order, since sorting is part of what is promised.
 */
#include "jobs/compare_two_way.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "jobs/compare_test_support.h"
#include "jobs/sync_cancel.h"

namespace tandemix {
namespace {

using namespace compare_test;
namespace fs = std::filesystem;

// "left_to_right a/x 3", in the answer's own order (a folder's rel followed by "/").
Lines ordered_lines(const std::vector<SyncPreviewEntry>& entries) {
  Lines out;
  for (const SyncPreviewEntry& e : entries) {
    out.push_back(std::string(sync_action_text(e.action)) + " " + e.rel + (e.is_dir ? "/" : "") + " " +
                  std::to_string(e.size));
  }
  return out;
}

// Passes no ignore patterns and leaves checksums off, so the outcomes here rest on kind, size,
// time and the ignore files inside the trees.
class CompareTwoWayTest : public CompareTreesTest {
 protected:
  Result<std::vector<SyncPreviewEntry>> compare(const std::string& left, const std::string& right,
                                                std::optional<std::uint64_t> limit = std::nullopt) {
    return compare_two_way(left, right, {}, false, limit);
  }
  // References to the fixture's own strings, not copies, so both names stand for the same folder
  // in every test.
  const std::string& left_ = src_;
  const std::string& right_ = dst_;
};

// An entry that one direction lists goes that way; decide is asked only about paths that both
// directions list.
TEST_F(CompareTwoWayTest, DecidesPerPathWhichSideWins) {
  struct Case {
    const char* fact;
    std::function<void(const std::string& left, const std::string& right)> build;
    Lines want;
    // Defaults to no limit, so that most rows can leave it out.
    std::optional<std::uint64_t> limit = std::nullopt;
  };
  // Each side has one file over 1 MiB (1,048,576 bytes) and one within it. big-right.bin is over
  // by a single byte, while small-left.txt has exactly the limit and is kept.
  const auto sizes = [](const std::string& l, const std::string& r) {
    make_file(l + "/big-left.bin", 2 * 1048576);
    make_file(l + "/small-left.txt", 1048576);
    make_file(r + "/big-right.bin", 1048577);
    make_file(r + "/small-right.txt", 10);
  };
  const Case cases[] = {
      {"what only the left has goes right",
       [](auto l, auto r) {
         make_file(l + "/new.txt", 5);
         make_file(l + "/photos/1.jpg", 7);
       },
       {"left_to_right new.txt 5", "left_to_right photos/ 0"}},
      {"what only the right has goes left, with the right file's size",
       [](auto l, auto r) { make_file(r + "/only-right.txt", 42); }, {"right_to_left only-right.txt 42"}},
      {"changed on both sides, the left written 10 s later: the left wins",
       [](auto l, auto r) {
         // The sizes 3 and 4 make both directions list the file; the 10 s lead exceeds the 2 s
         // margin and settles it for the left.
         make_file(l + "/doc.txt", 3, kPast + 10);
         make_file(r + "/doc.txt", 4, kPast);
       },
       {"left_to_right doc.txt 3"}},
      {"changed on both sides, the right written 10 s later: the right wins",
       [](auto l, auto r) {
         make_file(l + "/doc.txt", 3, kPast);
         // The right wins, yet the expected line shows 3 and not 4: the merge keeps the entry of
         // the left-to-right run and changes only its action.
         make_file(r + "/doc.txt", 4, kPast + 10);
       },
       {"right_to_left doc.txt 3"}},
      {"changed on both sides within 2 s of each other: a conflict",
       [](auto l, auto r) {
         // A lead of exactly 2 s is not more than 2, so neither side wins.
         make_file(l + "/doc.txt", 3, kPast + 2);
         make_file(r + "/doc.txt", 4, kPast);
       },
       {"conflict doc.txt 3"}},
      {"a folder on the left against a file on the right: a conflict",
       [](auto l, auto r) {
         // Being 100 s newer does not help the left: differing kinds are a conflict before the
         // times are looked at.
         make_file(l + "/thing/inner", 1, kPast + 100);
         make_file(r + "/thing", 9, kPast);
       },
       {"conflict thing/ 0"}},
      {"identical trees: nothing to do",
       [](auto l, auto r) {
         for (const auto& root : {l, r}) {
           make_file(root + "/same.txt", 6);
           make_file(root + "/sub/deep.txt", 2);
         }
       },
       {}},
      {"sorted by rel byte by byte, a proper prefix first",
       [](auto l, auto r) {
         make_file(l + "/ab", 1);
         make_file(l + "/a/f", 1);
         make_file(r + "/b", 1);
         make_file(r + "/c/x", 1);
         // With c on both sides, only its content is listed. That puts "c-d" ahead of "c/x",
         // because "-" (0x2d) sorts before "/" (0x2f).
         fs::create_directories(l + "/c");
         make_file(r + "/c-d", 1);
       },
       {"left_to_right a/ 0", "left_to_right ab 1", "right_to_left b 1", "right_to_left c-d 1",
        "right_to_left c/x 1"}},
      {"a limit of 0 is no limit", sizes,
       {"left_to_right big-left.bin 2097152", "right_to_left big-right.bin 1048577",
        "left_to_right small-left.txt 1048576", "right_to_left small-right.txt 10"},
       0},
      {"a limit of 1 MiB leaves out larger files in both directions", sizes,
       {"left_to_right small-left.txt 1048576", "right_to_left small-right.txt 10"}, 1048576},
      {"the left side's ignore file hides a path only where the left is the source",
       [](auto l, auto r) {
         // The pattern holds while the left is the source and hides left.log. On the way back the
         // right is the source and has no such file, so right.log is still offered.
         std::ofstream(l + "/.tandemixignore") << "*.log\n";
         make_file(l + "/left.log", 3);
         make_file(r + "/right.log", 4);
       },
       {"left_to_right .tandemixignore 6", "right_to_left right.log 4"}},
      {"identical links are equal, whatever they point to",
       [](auto l, auto r) {
         for (const auto& root : {l, r}) {
           fs::create_directories(root + "/photos");
           // The link texts match on both sides, so neither direction lists them, whether the link
           // leads to a folder or nowhere.
           make_link("photos", root + "/to-folder");
           make_link("nowhere", root + "/dangling");
         }
       },
       {}},
      {"a link on one side against a real folder on the other: a conflict, both ways round",
       [](auto l, auto r) {
         make_link_against_folder(l, r);
         make_file(l + "/docs/x.txt", 3);
         fs::create_directories(l + "/elsewhere");
         fs::create_directories(r + "/elsewhere");
         // Left to right lists docs as a folder copy, while right to left finds the link already
         // matched by a real folder. With one direction listing it, decide is not asked; the later
         // link_against_folder check makes it a conflict.
         make_link("elsewhere", r + "/docs");
       },
       {"conflict docs/ 0", "conflict pics/ 0"}},
      {"a name that is not UTF-8 is decided by its own file's time",
       [](auto l, auto r) {
         // The lone byte 0xe9 is not valid UTF-8. If the name were altered on the way, decide
         // could not read the times and would answer conflict; the 30 s lead winning shows that
         // the bytes survive.
         make_file(l + "/caf\xe9.txt", 3, kPast + 30);
         make_file(r + "/caf\xe9.txt", 5, kPast);
       },
       {"left_to_right caf\xe9.txt 3"}},
  };
  for (const Case& c : cases) {
    // Rows share the fixture's two folders, so both are emptied and made again before each build.
    fs::remove_all(left_);
    fs::remove_all(right_);
    fs::create_directories(left_);
    fs::create_directories(right_);
    c.build(left_, right_);
    const auto result = compare(left_, right_, c.limit);
    ASSERT_TRUE(result.ok()) << c.fact << ": " << result.error().text();
    EXPECT_EQ(ordered_lines(result.value()), c.want) << c.fact;
  }
}

// The dialog's target is often a folder of the source's name that the right pane lacks yet.
TEST_F(CompareTwoWayTest, ARightFolderNotMadeYetReceivesEverything) {
  make_file(left_ + "/a/f", 2);
  make_file(left_ + "/b", 3);
  // The new folder's parent exists, so the right-to-left run is skipped; it would otherwise fail
  // because its source is not a folder.
  const auto result = compare(left_, right_ + "/new");
  ASSERT_TRUE(result.ok()) << result.error().text();
  EXPECT_EQ(ordered_lines(result.value()), (Lines{"left_to_right a/ 0", "left_to_right b 3"}));
}

TEST_F(CompareTwoWayTest, KeepsTheErrorsOfSidesItCannotCompare) {
  // Gives the left-to-right run something to look up below the target. For right_/file that lookup
  // is what yields "Not a directory".
  make_file(left_ + "/f", 1);
  make_file(right_ + "/file", 1);
  // For no/parent the text calls the right side the source: the left-to-right run has passed by
  // then, and the error comes from the way back. The other three already fail from left to right.
  const std::pair<std::pair<std::string, std::string>, std::string> cases[] = {
      {{scratch_ / "missing", right_}, "Quelle ist kein Verzeichnis: " + scratch_ / "missing"},
      {{left_, scratch_ / "no/parent"}, "Quelle ist kein Verzeichnis: " + scratch_ / "no/parent"},
      {{left_, right_ + "/file"}, "Ziel-Metadaten lesen fehlgeschlagen: Not a directory (os error 20)"},
      {{left_, left_ + "/inner"}, "Zielverzeichnis liegt innerhalb der Quelle: " + left_ + "/inner"},
  };
  for (const auto& [sides, want] : cases) {
    const auto result = compare(sides.first, sides.second);
    EXPECT_EQ(result.ok() ? "no error" : result.error().text(), want) << sides.first << " <-> " << sides.second;
  }
}

TEST_F(CompareTwoWayTest, ACancelledRunEndsWithTheCancelText) {
  make_file(left_ + "/f", 1);
  CancelFlag flag;
  // Cancelled before the comparison starts, so its very first check ends it and no timing is
  // involved.
  flag.cancel();
  // Ties the flag to this thread, which is where compare_two_way looks for it; the slot must stay
  // alive during the call.
  SyncCancelSlot slot(flag);
  const auto result = compare(left_, right_);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().text(), "Synchronisationsvorschau abgebrochen");
}

}  // namespace
}  // namespace tandemix
