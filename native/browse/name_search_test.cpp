/*
 * Checks search_in_dir on real folder trees. The fixture builds a small tree whose names are
 * chosen so that a wrong match, a followed link or an entered hidden folder changes the result.
 * Its names helper reduces a search to a set, as the walk order is not promised; tests that need
 * paths, flags or counts call the search directly. The limit test builds its own larger tree, and
 * the last test repeats itself as an unprivileged user.
 */
#include "browse/name_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "../../tests/support/rerun_test.h"
#include "../../tests/support/scoped_env.h"
#include "../../tests/support/temp_folder.h"
#include "browse/local_listing.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;

void touch(const std::string& path) { std::ofstream(path) << "x"; }

// A small tree with names of every kind the queries look for.
class NameSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chmod(tree_.path().c_str(), 0755);  // reachable for the unprivileged case
    // Parents stand before their children, because create_directory makes one level only.
    for (const char* folder : {"docs", "docs/sub", ".git", "target"}) fs::create_directory(tree_ / folder);
    for (const char* file : {"report.pdf", "docs/Annual-Report.docx", "docs/a.pdf", "docs/B.PDF",
                             "docs/sub/a.pdf.bak", "docs/abc.txt", "docs/a-c.txt", "ärger.txt", ".env",
                             ".git/report-in-git.pdf", "target/behind-link.txt", "  spaced  .txt"}) {
      touch(tree_ / file);
    }
    // The link's name contains "report" but the file behind it does not, which separates finding
    // the link from entering it.
    fs::create_directory_symlink(tree_ / "target", tree_ / "report-link");
  }
  // The names found, sorted.
  std::set<std::string> names(const std::string& query, bool show_hidden = false) {
    auto found = search_in_dir(tree_.path(), query, show_hidden, 0);
    EXPECT_TRUE(found.ok()) << found.error().text();
    std::set<std::string> out;
    if (!found.ok()) return out;
    for (const DirEntry& e : found.value().entries) {
      // A set would hide a repeated hit, so the insertion itself is checked. This needs names that
      // are unique among the hits, even across folders.
      EXPECT_TRUE(out.insert(e.name).second) << "twice: " << e.name;
    }
    return out;
  }
  test_support::TempFolder tree_;
};

TEST_F(NameSearchTest, QueriesMatchNamesWithoutRegardToCase) {
  const std::pair<std::string, std::set<std::string>> cases[] = {
      {"REPORT", {"report.pdf", "Annual-Report.docx", "report-link"}},
      {"*.pdf", {"report.pdf", "a.pdf", "B.PDF", "a.pdf.bak"}},  // "*" at both ends: a.pdf.bak too
      {"ÄRGER", {"ärger.txt"}},
      {"a?c", {"abc.txt", "a-c.txt"}},
      {"  ", {"  spaced  .txt"}},  // not trimmed here
      {"nothing-like-this", {}},
  };
  // The umlaut query takes the Unicode branch of lower_name, the others the plain ASCII one.
  for (const auto& [query, expected] : cases) EXPECT_EQ(names(query), expected) << query;
}

TEST_F(NameSearchTest, HiddenItemsAreNeitherFoundNorEnteredNorCountedUnlessShown) {
  // Both .env and .git/report-in-git.pdf contain an "e", so either would turn up if hidden items
  // were not passed over.
  auto hidden_off = search_in_dir(tree_.path(), "e", false, 0);
  ASSERT_TRUE(hidden_off.ok());
  EXPECT_EQ(hidden_off.value().skipped, 0u);
  for (const DirEntry& e : hidden_off.value().entries) {
    EXPECT_FALSE(e.hidden) << e.path;
    EXPECT_EQ(e.path.find("/.git/"), std::string::npos) << e.path;
  }
  // report-in-git.pdf lies inside .git, so finding it proves that the hidden folder was entered.
  EXPECT_EQ(names("report", true),
            (std::set<std::string>{"report.pdf", "Annual-Report.docx", "report-link", "report-in-git.pdf"}));
  EXPECT_EQ(names(".env", true), std::set<std::string>{".env"});
}

TEST_F(NameSearchTest, ALinkToAFolderIsAHitButNotEntered) {
  auto found = search_in_dir(tree_.path(), "report", false, 0);
  ASSERT_TRUE(found.ok());
  const auto& entries = found.value().entries;
  const auto link = std::find_if(entries.begin(), entries.end(), [](const DirEntry& e) { return e.name == "report-link"; });
  ASSERT_NE(link, entries.end());
  EXPECT_TRUE(link->is_symlink);
  // The entry describes the link, not the folder it points to.
  EXPECT_FALSE(link->is_dir);
  EXPECT_EQ(link->kind, "Symlink");
  // The file behind it is found once, where it really lies.
  EXPECT_EQ(names("behind-link"), std::set<std::string>{"behind-link.txt"});
  // The path has to run through target; one through report-link would mean that the link was
  // entered.
  EXPECT_EQ(search_in_dir(tree_.path(), "behind-link", false, 0).value().entries[0].path,
            tree_ / "target/behind-link.txt");
}

// A hit is described exactly as the folder listing describes the same item.
TEST_F(NameSearchTest, AHitIsTheListingsOwnEntry) {
  auto found = search_in_dir(tree_.path(), "annual", false, 0);
  ASSERT_TRUE(found.ok());
  ASSERT_EQ(found.value().entries.size(), 1u);
  auto listing = list_local_dir(tree_ / "docs", false);
  ASSERT_TRUE(listing.ok());
  for (const DirEntry& e : listing.value().entries) {
    if (e.name != "Annual-Report.docx") continue;
    DirListing one;
    // The hit and its counterpart are each put alone into a listing, so that the comparison covers
    // the serialized fields and not the other items in docs.
    one.entries.push_back(e);
    DirListing hit;
    hit.entries.push_back(found.value().entries[0]);
    EXPECT_EQ(serialize_dir_listing(hit), serialize_dir_listing(one));
  }
}

TEST_F(NameSearchTest, TheRootIsFollowedAndSearchedEvenWhenHiddenButNeverAHit) {
  fs::create_directory_symlink(tree_ / "docs", tree_ / "docs-link");
  // The two hits are a.pdf and sub/a.pdf.bak; a root that is a link is followed, unlike a link met
  // during the walk.
  EXPECT_EQ(search_in_dir(tree_ / "docs-link", "a.pdf", false, 0).value().entries.size(), 2u);
  // The hidden rule applies to items below the root, so a hidden root is searched even with
  // show_hidden off.
  EXPECT_EQ(search_in_dir(tree_ / ".git", "report", false, 0).value().entries.size(), 1u);
  EXPECT_TRUE(search_in_dir(tree_ / "docs", "docs", false, 0).value().entries.empty());
  // Points "~" at the test tree. The hit's path is expected in expanded form.
  test_support::ScopedEnv home("HOME", tree_.path());
  EXPECT_EQ(search_in_dir("~/docs", "annual", false, 0).value().entries[0].path, tree_ / "docs/Annual-Report.docx");
}

TEST_F(NameSearchTest, AnEmptyQueryTouchesNothingAndAMissingRootFailsWithItsPath) {
  // The missing root succeeds too, which shows that an empty query is answered before the disk is
  // asked.
  for (const std::string& root : {tree_.path(), tree_ / "missing"}) {
    auto empty = search_in_dir(root, "", false, 0);
    ASSERT_TRUE(empty.ok()) << root;
    EXPECT_EQ(serialize_dir_listing(empty.value()), R"({"entries":[],"skipped":0})");
  }
  const std::string root = tree_ / "missing";
  auto missing = search_in_dir(root, "x", false, 0);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text(),
            root + ": IO error for operation on " + root + ": No such file or directory (os error 2)");
}

TEST(NameSearchLimit, ZeroMeansAThousandAndASmallLimitGivesTheFirstHitsOfTheWholeRun) {
  test_support::TempFolder tree;
  // 1500 files lie above the default limit of 1000 and below the explicit 5000, so both limits can
  // be told apart.
  for (int i = 0; i < 1500; ++i) touch(tree / ("hit-" + std::to_string(i)));
  auto all = search_in_dir(tree.path(), "hit", false, 5000);
  ASSERT_TRUE(all.ok());
  EXPECT_EQ(all.value().entries.size(), 1500u);
  EXPECT_EQ(search_in_dir(tree.path(), "hit", false, 0).value().entries.size(), 1000u);
  auto three = search_in_dir(tree.path(), "hit", false, 3);
  ASSERT_EQ(three.value().entries.size(), 3u);
  // The tree is unchanged between the runs, so a limited search must give the beginning of the
  // full one, in the same order.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(three.value().entries[i].path, all.value().entries[i].path);
}

// Run as user 65534, for whom a folder of mode 0700 owned by root cannot be read.
TEST_F(NameSearchTest, AnUnreadableFolderBelowTheRootIsCountedAndTheWalkGoesOn) {
  // The unprivileged run answers with hits and skipped folders as "<hits> <skipped>", or with the
  // error text, and leaves the judgement to the privileged run.
  if (test_support::running_unprivileged()) {
    auto found = search_in_dir(test_support::unprivileged_fixture(), "pdf", false, 0);
    test_support::answer_from_unprivileged(
        found.ok() ? std::to_string(found.value().entries.size()) + " " + std::to_string(found.value().skipped)
                   : found.error().text());
    return;
  }
  fs::create_directory(tree_ / "closed");
  touch(tree_ / "closed/secret.pdf");
  // Closed only after the file is inside. secret.pdf matches the query, so entering the folder
  // would raise the number of hits.
  chmod((tree_ / "closed").c_str(), 0700);
  const auto seen = test_support::ask_unprivileged(tree_.path());
  if (!seen) GTEST_SKIP() << "needs root to switch to an unprivileged user";
  EXPECT_EQ(*seen, "4 1");  // report.pdf, a.pdf, B.PDF, a.pdf.bak; closed/ skipped
}

}  // namespace
}  // namespace tandemix
