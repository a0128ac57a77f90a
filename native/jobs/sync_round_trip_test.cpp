// A one-way synchronisation carried out as the sync dialog carries it out, then previewed again:
// the trees must agree, and nothing may have gone that the preview did not list.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "browse/trash_move.h"
#include "core/file_functions.h"
#include "jobs/compare_test_support.h"
#include "jobs/compare_trees.h"
#include "jobs/copy_routes.h"
#include "jobs/run_copy_job.h"
#include "platform/child_process.h"
#include "../../tests/support/trash_home.h"

TX_USE_TRASH_HOME();

namespace tandemix {
namespace {

using namespace compare_test;
namespace fs = std::filesystem;

// The file copy refuses to replace a file whose name is not UTF-8 for now; set to true once it
// keeps such names' bytes, which enables the row that replaces one.
constexpr bool kReplacesNonUtf8Names = true;

const std::string kBad = "caf\xe9";  // a name part that is not UTF-8

std::string joined(const std::string& root, const std::string& rel) { return root + "/" + rel; }

// The dialog's apply, one way with deletions ticked: the removals first, into the Trash (a
// path gone since the preview counts as done), then the copies with overwrite (a copy line
// whose source has gone since the preview counts as done).
std::optional<std::string> apply_like_the_dialog(const std::vector<SyncPreviewEntry>& plan, const std::string& src,
                                                 const std::string& dst) {
  std::vector<std::string> removals;
  std::vector<JobItem> copies;
  for (const SyncPreviewEntry& line : plan) {
    if (line.action == SyncAction::Delete) {
      if (exists_no_follow(joined(dst, line.rel))) removals.push_back(joined(dst, line.rel));
    } else {
      copies.push_back(JobItem{joined(src, line.rel), joined(dst, line.rel), true});
    }
  }
  if (!removals.empty()) {
    if (auto error = move_paths_to_trash(removals, WhenNoneExist::Fail)) return error;
  }
  const CopyRoutes routes;
  const CancelFlag cancel;
  while (!copies.empty()) {
    auto error = run_copy_job(CopyJob{"sync", JobKind::Copy, copies, std::nullopt}, cancel, [](const JobProgress&) {},
                              routes);
    if (!error) return std::nullopt;
    auto failed = std::find_if(copies.begin(), copies.end(),
                               [&](const JobItem& item) { return error->starts_with(item.src + ": "); });
    if (failed == copies.end() || exists_no_follow(failed->src)) return error;
    copies.erase(copies.begin(), failed + 1);  // the items before it are done
  }
  return std::nullopt;
}

// Every path below the root, relative, links not followed, each with whether it is a link.
std::map<std::string, bool> tree_of(const std::string& root) {
  std::map<std::string, bool> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    out.emplace(fs::relative(it->path(), root).string(), it->is_symlink());
  }
  return out;
}

// Read-only folders of a case would keep the next case (and the clean-up) from removing them.
void make_removable(const std::string& root) {
  if (!fs::exists(root)) return;
  chmod(root.c_str(), 0755);
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (it->is_directory() && !it->is_symlink()) chmod(it->path().c_str(), 0755);
  }
}

// Whether the plan names the path, or a folder above it.
bool plan_covers(const std::vector<SyncPreviewEntry>& plan, const std::string& rel) {
  for (const SyncPreviewEntry& line : plan) {
    if (rel == line.rel || rel.starts_with(line.rel + "/")) return true;
  }
  return false;
}

// What `rsync -nrlpc --delete` would still change, one "%i %n" line each.
std::vector<std::string> rsync_differences(const std::string& src, const std::string& dst,
                                           const std::vector<std::string>& excluded) {
  ChildRequest request;
  request.program = "/usr/bin/rsync";
  request.args = {"-nrlpc", "--delete", "--out-format=%i %n"};
  for (const std::string& pattern : excluded) request.args.push_back("--exclude=" + pattern);
  request.args.push_back(src + "/");
  request.args.push_back(dst + "/");
  const auto outcome = run_child(request);
  if (!outcome || !outcome.value().succeeded()) {
    return {"rsync failed: " + (outcome ? outcome.value().err : outcome.error().text())};
  }
  std::vector<std::string> lines;
  std::string_view rest = outcome.value().out;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    lines.emplace_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

mode_t mode_of(const std::string& path) {
  struct stat meta {};
  return lstat(path.c_str(), &meta) == 0 ? meta.st_mode & 07777 : 0;
}

void make_folder(const std::string& path, mode_t mode) {
  fs::create_directories(path);
  ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

class SyncRoundTripTest : public CompareTreesTest {
 protected:
  void SetUp() override {
    CompareTreesTest::SetUp();
    test_support::trash_home().empty_trash();
  }
  bool in_trash(const std::string& name) const {
    return fs::exists(fs::symlink_status(test_support::trash_home().trash_files() + "/" + name));
  }
};

TEST_F(SyncRoundTripTest, AnAppliedPreviewLeavesNothingToDoAndRemovesOnlyWhatItListed) {
  using Tree = std::function<void(const std::string& src, const std::string& dst)>;
  struct Case {
    const char* fact;
    Tree build;
    Lines plan;                        // the first preview
    std::vector<std::string> ignored;  // ignore patterns, given to rsync as exclusions too
    Tree meanwhile = {};               // changes between the preview and the apply
    std::vector<std::string> kept = {};  // what rsync still finds, where the comparison keeps a pair by design
    bool enabled = true;
  };
  const Case cases[] = {
      {"identical links to a folder are equal",
       [](auto src, auto dst) {
         for (const auto& root : {src, dst}) {
           make_file(root + "/photos/1.jpg", 3);
           make_link("photos", root + "/current");
         }
       },
       {}, {}},
      {"a source link to a folder against a real folder: the pair stays, the folder's content too",
       make_link_against_folder,
       {}, {}, {}, {"cL+++++++++ pics", "*deleting   pics/2.jpg", "*deleting   pics/1.jpg"}},
      {"a real source folder against a link: the link goes first, then the folder is copied",
       [](auto src, auto dst) {
         make_file(src + "/docs/x.txt", 3);
         fs::create_directories(dst + "/elsewhere");
         make_link("elsewhere", dst + "/docs");
       },
       {"copy docs/ 0", "delete docs {}", "delete elsewhere/ {}"}, {}},
      {"dangling links with other texts: the source's text wins",
       [](auto src, auto dst) {
         make_link("gone-a", src + "/dangling");
         make_link("gone-b", dst + "/dangling");
         make_link("gone-c", src + "/to-file");
         make_file(dst + "/file.txt", 4);
         make_link("file.txt", dst + "/to-file");
         make_file(src + "/file.txt", 4);
       },
       {"update dangling 6", "update to-file 6"}, {}},
      {"a file against a folder: the folder goes to the Trash as one, then the file is copied",
       [](auto src, auto dst) {
         make_file(src + "/thing", 5);
         make_file(dst + "/thing/inner/a.txt", 1);
         make_file(dst + "/thing/b.txt", 1);
       },
       {"delete thing/ {}", "update thing 5"}, {}},
      {"a folder against a file: the file goes to the Trash, then the folder is copied",
       [](auto src, auto dst) {
         make_file(src + "/report/page1.txt", 5);
         make_file(dst + "/report", 9);
       },
       {"copy report/ 0", "delete report {}"}, {}},
      {"vanished since the preview: a copy's source and a removal's path count as done",
       [](auto src, auto dst) {
         make_file(src + "/first.txt", 1);
         make_file(src + "/gone.txt", 2);
         make_file(src + "/last.txt", 3);
         make_file(dst + "/extra.txt", 4);
         make_file(dst + "/extra2.txt", 4);
       },
       {"copy first.txt 1", "copy gone.txt 2", "copy last.txt 3", "delete extra.txt {}", "delete extra2.txt {}"},
       {},
       [](auto src, auto dst) {
         fs::remove(src + "/gone.txt");
         fs::remove(dst + "/extra.txt");
       }},
      {"names that are not UTF-8 are copied and deleted by their bytes",
       [](auto src, auto dst) {
         make_file(src + "/" + kBad + "-new.txt", 3);
         make_file(src + "/" + kBad + "/inner.txt", 3);
         make_file(dst + "/" + kBad + "-extra.txt", 3);
       },
       {"copy " + kBad + "-new.txt 3", "copy " + kBad + "/ 0", "delete " + kBad + "-extra.txt {}"}, {}},
      {"a file whose name is not UTF-8 is replaced",
       [](auto src, auto dst) {
         make_file(src + "/" + kBad + ".txt", 3, kPast + 100);
         make_file(dst + "/" + kBad + ".txt", 5);
       },
       {"update " + kBad + ".txt 3"}, {}, {}, {}, kReplacesNonUtf8Names},
      {"ignore patterns with and without a leading \"/\" keep their names out, in the source and the target",
       [](auto src, auto dst) {
         make_file(src + "/secret.txt", 1);
         make_file(src + "/sub/secret.txt", 2);
         make_file(src + "/sub/debug.log", 3);
         make_file(dst + "/secret.txt", 9);
         make_file(dst + "/kept.log", 4);
         fs::create_directories(dst + "/sub");
       },
       {"copy sub/secret.txt 2"}, {"/secret.txt", "*.log"}},
      {"new folders keep their modes: private, shared with the sticky bit, read-only and full",
       [](auto src, auto dst) {
         make_file(src + "/private/key", 1);
         ASSERT_EQ(chmod((src + "/private").c_str(), 0700), 0);
         make_folder(src + "/shared", 01777);
         make_file(src + "/frozen/inner/a", 1);
         ASSERT_EQ(chmod((src + "/frozen/inner").c_str(), 0555), 0);
         ASSERT_EQ(chmod((src + "/frozen").c_str(), 0500), 0);
       },
       {"copy frozen/ 0", "copy private/ 0", "copy shared/ 0"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fact);
    if (!c.enabled) continue;
    make_removable(src_);
    make_removable(dst_);
    fs::remove_all(src_);
    fs::remove_all(dst_);
    fs::create_directories(src_);
    fs::create_directories(dst_);
    test_support::trash_home().empty_trash();
    c.build(src_, dst_);
    CompareOptions options = this->options();
    options.delete_extra = true;
    options.ignore_patterns = c.ignored;
    const auto plan = compare_trees(options);
    ASSERT_TRUE(plan.ok()) << plan.error().text();
    EXPECT_EQ(lines(plan.value()), with_target_sizes(c.plan, dst_));

    if (c.meanwhile) c.meanwhile(src_, dst_);
    const std::map<std::string, bool> before = tree_of(dst_);
    EXPECT_EQ(apply_like_the_dialog(plan.value(), src_, dst_), std::nullopt);

    const auto again = compare_trees(options);
    ASSERT_TRUE(again.ok()) << again.error().text();
    EXPECT_EQ(lines(again.value()), Lines{}) << "the second preview";
    auto kept = c.kept;
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(rsync_differences(src_, dst_, c.ignored), kept);
    for (const auto& [rel, is_link] : before) {
      if (!exists_no_follow(joined(dst_, rel))) {
        EXPECT_TRUE(plan_covers(plan.value(), rel)) << "removed unlisted: " << rel;
      }
    }
    // Links have no Trash: they are removed.
    for (const SyncPreviewEntry& line : plan.value()) {
      const auto was = before.find(line.rel);
      if (line.action == SyncAction::Delete && was != before.end() && !was->second) {
        EXPECT_TRUE(in_trash(fs::path(line.rel).filename())) << "not in the Trash: " << line.rel;
      }
    }
  }
  make_removable(src_);
  make_removable(dst_);
}

// A folder copied on its own keeps its mode too, set only after its content is written.
TEST_F(SyncRoundTripTest, AFolderCopiedOnItsOwnKeepsItsMode) {
  make_file(src_ + "/ro/a.txt", 1);
  ASSERT_EQ(chmod((src_ + "/ro").c_str(), 0555), 0);
  make_folder(src_ + "/private", 0700);
  const std::vector<JobItem> items = {{src_ + "/ro", dst_ + "/ro", false}, {src_ + "/private", dst_ + "/private", false}};
  EXPECT_EQ(run_copy_job(CopyJob{"copy", JobKind::Copy, items, std::nullopt}, CancelFlag(), [](const JobProgress&) {},
                         CopyRoutes()),
            std::nullopt);
  EXPECT_EQ(mode_of(dst_ + "/ro"), 0555u);
  EXPECT_EQ(mode_of(dst_ + "/private"), 0700u);
  EXPECT_TRUE(fs::exists(dst_ + "/ro/a.txt"));
  make_removable(src_);
  make_removable(dst_);
}

}  // namespace
}  // namespace tandemix
