/*
 * Runs walk_tree over real temporary trees and checks what reaches the visitor: which items, in
 * what order, with which type and depth, and how a failing root is reported. Recorder is the
 * shared visitor: it stores what each callback receives, and a test can steer the walk through
 * `decide` or inspect the process mid-walk through `on_item`. No order among siblings is assumed,
 * so walks with several items are compared as sets plus relative positions. The descriptor count
 * reads /proc, which ties it to Linux.
 */
#include "browse/tree_walk.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "../../tests/support/temp_folder.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;

// Records the walk: each item's path relative to the root, its type and depth; errors with their
// depth. `decide` may answer otherwise than Enter.
class Recorder : public WalkVisitor {
 public:
  explicit Recorder(std::string root) : root_(std::move(root)) {}
  WalkStep item(const WalkItem& item) override {
    // Cuts the root and one slash: root "/t" and path "/t/a/b" give "a/b". The root must therefore
    // come without a trailing slash, and an item for the root itself would make substr throw.
    const std::string rel(item.path().substr(root_.size() + 1));
    order.push_back(rel);
    types[rel] = item.type();
    depths[rel] = item.depth();
    // Runs while the walk is still inside this callback, so a hook sees the folders held open at
    // that moment.
    if (on_item) on_item(item);
    return decide ? decide(item) : WalkStep::Enter;
  }
  WalkStep error(const IoError& error, std::size_t depth) override {
    errors.push_back(error.text_with_path() + " @" + std::to_string(depth));
    return WalkStep::Enter;
  }
  std::vector<std::string> order;
  // Bare file type bits such as S_IFDIR, without permission bits.
  std::map<std::string, unsigned> types;
  std::map<std::string, std::size_t> depths;
  std::vector<std::string> errors;
  std::function<WalkStep(const WalkItem&)> decide;
  std::function<void(const WalkItem&)> on_item;

 private:
  std::string root_;
};

void touch(const std::string& path) { std::ofstream(path) << "x"; }

// The index of `rel` in the walk order; fails the test when it is missing.
std::size_t at(const Recorder& r, const std::string& rel) {
  for (std::size_t i = 0; i < r.order.size(); ++i) {
    if (r.order[i] == rel) return i;
  }
  // A non-fatal failure, since this function returns a value; the 0 merely lets the caller's
  // comparison go on.
  ADD_FAILURE() << rel << " not reported";
  return 0;
}

// Folder descriptors of this process that stand for a folder inside `tree`.
std::size_t open_folders_in(const std::string& tree) {
  std::size_t n = 0;
  // The iterator's own descriptor is listed too, but it points into /proc and so fails the prefix
  // test below.
  for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(fd.path(), ec);
    // A match at position 0 means the target starts with `tree`, so the root folder itself counts
    // as well.
    if (!ec && target.string().rfind(tree, 0) == 0 && fs::is_directory(target, ec)) ++n;
  }
  return n;
}

TEST(TreeWalk, ReportsFoldersBeforeTheirContentsAndNeverFollowsLinks) {
  test_support::TempFolder tree;
  fs::create_directories(tree / "a/b");
  touch(tree / "a/b/f.txt");
  touch(tree / "top.txt");
  fs::create_directory(tree / "target");
  touch(tree / "target/inside.txt");
  // Following this link would add "a/link/inside.txt" to the order.
  fs::create_directory_symlink(tree / "target", tree / "a/link");
  Recorder r(tree.path());
  walk_tree(tree.path(), r);
  EXPECT_EQ(std::set<std::string>(r.order.begin(), r.order.end()),
            (std::set<std::string>{"a", "a/b", "a/b/f.txt", "a/link", "top.txt", "target", "target/inside.txt"}));
  // The set above hides duplicates; the length of the order does not.
  EXPECT_EQ(r.order.size(), 7u) << "each item once";
  EXPECT_LT(at(r, "a"), at(r, "a/b"));
  EXPECT_LT(at(r, "a/b"), at(r, "a/b/f.txt"));
  // Holds because f.txt is the only entry of a/b.
  EXPECT_EQ(at(r, "a/b") + 1, at(r, "a/b/f.txt")) << "a folder's contents follow it at once";
  EXPECT_EQ(r.types["a/link"], unsigned(S_IFLNK));
  EXPECT_EQ(r.types["a/b"], unsigned(S_IFDIR));
  EXPECT_EQ(r.types["top.txt"], unsigned(S_IFREG));
  EXPECT_EQ(r.depths["a"], 1u);
  EXPECT_EQ(r.depths["a/b/f.txt"], 3u);
  EXPECT_TRUE(r.errors.empty());
}

TEST(TreeWalk, PassAndStopAreHonoured) {
  test_support::TempFolder tree;
  fs::create_directories(tree / "skip/deep");
  fs::create_directories(tree / "keep/deep");
  Recorder pass(tree.path());
  // A passed folder is still reported itself; only "skip/deep" must be absent.
  pass.decide = [](const WalkItem& item) { return item.name() == "skip" ? WalkStep::Pass : WalkStep::Enter; };
  walk_tree(tree.path(), pass);
  EXPECT_EQ(std::set<std::string>(pass.order.begin(), pass.order.end()),
            (std::set<std::string>{"skip", "keep", "keep/deep"}));

  Recorder stop(tree.path());
  stop.decide = [](const WalkItem&) { return WalkStep::Stop; };
  walk_tree(tree.path(), stop);
  // Two folders lie in the root, so a walk that ignored Stop would report more than one item.
  EXPECT_EQ(stop.order.size(), 1u);
}

TEST(TreeWalk, TheRootIsFollowedAndItsFailureNamesIt) {
  test_support::TempFolder tree;
  fs::create_directory(tree / "real");
  touch(tree / "real/x");
  fs::create_directory_symlink(tree / "real", tree / "link");
  // A link given as the root is entered, unlike a link met below it.
  Recorder through_link(tree / "link");
  walk_tree(tree / "link", through_link);
  EXPECT_EQ(through_link.order, std::vector<std::string>{"x"});

  touch(tree / "file");
  Recorder file(tree / "file");
  walk_tree(tree / "file", file);
  EXPECT_TRUE(file.order.empty());
  EXPECT_TRUE(file.errors.empty()) << "a file has nothing below it";

  Recorder missing(tree / "missing");
  walk_tree(tree / "missing", missing);
  // Depth 0 stands for the root itself; its direct entries have depth 1.
  EXPECT_EQ(missing.errors, std::vector<std::string>{tree / "missing: No such file or directory (os error 2) @0"});
  Recorder below_file(tree / "file/x");
  walk_tree(tree / "file/x", below_file);
  EXPECT_EQ(below_file.errors, std::vector<std::string>{tree / "file/x: Not a directory (os error 20) @0"});
}

// 40 levels, each with files before and after the way down and a folder big enough that its
// entries span several reads: folders whose descriptor was closed on the way down go on with
// the entries read ahead.
TEST(TreeWalk, FortyLevelsDeepNeverHoldMoreThanTenFolders) {
  test_support::TempFolder tree;
  std::set<std::string> expected;
  std::string rel;
  for (int level = 0; level < 40; ++level) {
    const std::string here = rel.empty() ? "" : rel + "/";
    for (const char* name : {"a-file", "z-file"}) {
      touch(tree / (here + name));
      expected.insert(here + name);
    }
    rel = here + "d" + std::to_string(level);
    fs::create_directory(tree / rel);
    expected.insert(rel);
  }
  for (int i = 0; i < 1500; ++i) {
    // Names of 46 to 49 characters, all directly in the root, the folder that stays unfinished
    // while the walk is 40 levels down. With 80 small files and 40 folders, 1620 items are
    // expected.
    const std::string name = "many-" + std::string(40, 'n') + std::to_string(i);
    touch(tree / name);
    expected.insert(name);
  }
  Recorder r(tree.path());
  std::size_t most = 0;
  r.on_item = [&](const WalkItem&) { most = std::max(most, open_folders_in(tree.path())); };
  walk_tree(tree.path(), r);
  EXPECT_EQ(std::set<std::string>(r.order.begin(), r.order.end()), expected);
  EXPECT_EQ(r.order.size(), expected.size());
  EXPECT_LE(most, kMaxOpenFolders);
  // One below the limit still passes; closing folders much earlier than needed would not.
  EXPECT_GE(most, kMaxOpenFolders - 1) << "the limit is used, not undercut";
  EXPECT_EQ(open_folders_in(tree.path()), 0u) << "everything is closed at the end";
  // The loop leaves `rel` at the deepest folder, "d0/d1/.../d39".
  EXPECT_EQ(r.depths[rel], 40u);
}

}  // namespace
}  // namespace tandemix
