#include "jobs/compare_trees.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "jobs/compare_reads.h"
#include "jobs/sync_cancel.h"
#include "remote/mount_registry.h"
#include "../../tests/support/rerun_test.h"
#include "../../tests/support/scratch_dir.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

constexpr time_t kPast = 1'600'000'000;  // a fixed time well before any test runs

time_t now_secs() { return std::time(nullptr); }

// A file of `size` bytes (sparse beyond the content) with the given modification time.
void make_file(const std::string& path, off_t size = 1, time_t mtime = kPast, const std::string& fill = "x") {
  fs::create_directories(fs::path(path).parent_path());
  std::string content;
  while (content.size() < static_cast<size_t>(std::min<off_t>(size, 4096))) content += fill;
  content.resize(static_cast<size_t>(std::min<off_t>(size, 4096)));
  std::ofstream(path, std::ios::binary) << content;
  ASSERT_EQ(truncate(path.c_str(), size), 0) << path;
  const timespec times[2] = {{mtime, 0}, {mtime, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

void make_link(const std::string& text, const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  fs::create_symlink(text, path);
}

// "copy photos/ 0", "update a.txt 12": one line per entry, "/" after a folder's rel, sorted
// so that cases do not depend on the order a folder is read in.
Lines lines(const std::vector<SyncPreviewEntry>& entries) {
  Lines out;
  for (const SyncPreviewEntry& e : entries) {
    out.push_back(std::string(sync_action_text(e.action)) + " " + e.rel + (e.is_dir ? "/" : "") + " " +
                  std::to_string(e.size));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The expected lines with "{}" replaced by the size the target entry has on this file system.
Lines with_target_sizes(Lines expected, const std::string& target) {
  for (std::string& line : expected) {
    const size_t mark = line.find("{}");
    if (mark == std::string::npos) continue;
    std::string rel = line.substr(line.find(' ') + 1);
    rel = rel.substr(0, rel.find(' '));
    if (rel.back() == '/') rel.pop_back();
    struct stat meta {};
    lstat((target + "/" + rel).c_str(), &meta);
    line.replace(mark, 2, std::to_string(meta.st_size));
  }
  std::sort(expected.begin(), expected.end());
  return expected;
}

class CompareTreesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(src_);
    fs::create_directory(dst_);
  }
  void TearDown() override { remote::lock_mount_registry().records().clear(); }
  CompareOptions options() const {
    CompareOptions o;
    o.source = src_;
    o.target = dst_;
    return o;
  }
  std::string error_of(const CompareOptions& o) {
    const auto result = compare_trees(o);
    return result.ok() ? "no error" : result.error().text();
  }
  testing::ScratchDir scratch_;
  const std::string src_ = scratch_ / "src";
  const std::string dst_ = scratch_ / "dst";
};

TEST_F(CompareTreesTest, ListsWhatAOneWaySyncHasToDo) {
  struct Case {
    const char* fact;
    std::function<void(const std::string& src, const std::string& dst)> build;
    std::function<void(CompareOptions&)> tune;
    Lines want;
  };
  const auto none = [](CompareOptions&) {};
  const auto limit_10mb = [](CompareOptions& o) { o.size_limit = 10'000'000; };
  const auto delete_extra = [](CompareOptions& o) { o.delete_extra = true; };
  const auto photos = [](const std::string& src, const std::string& dst) {
    make_file(src + "/photos/small.jpg", 1);
    make_file(src + "/photos/at-limit.jpg", 10'000'000);
    make_file(src + "/photos/over.jpg", 10'000'001);
    make_file(src + "/photos/big/only-huge.mov", 20'000'000);
    fs::create_directories(src + "/photos/empty");
  };
  const auto same_size_and_time = [](const std::string& src, const std::string& dst) {
    make_file(src + "/same.bin", 300'000, kPast, "a");
    make_file(dst + "/same.bin", 300'000, kPast, "b");
    make_file(src + "/equal.bin", 300'000, kPast, "a");
    make_file(dst + "/equal.bin", 300'000, kPast + 50, "a");
  };
  const Case cases[] = {
      {"a new folder is one line, however much it holds",
       [](auto src, auto dst) { for (int i = 0; i < 1000; ++i) make_file(src + "/photos/" + std::to_string(i) + ".jpg"); },
       none, {"copy photos/ 0"}},
      {"with a size limit a new folder's files are listed one by one, larger ones left out, an empty folder kept",
       photos, limit_10mb,
       {"copy photos/at-limit.jpg 10000000", "copy photos/empty/ 0", "copy photos/small.jpg 1"}},
      {"a size limit of 0 is no limit", photos, [](CompareOptions& o) { o.size_limit = 0; }, {"copy photos/ 0"}},
      {"a size limit leaves out large files of existing folders too",
       [](auto src, auto dst) {
         make_file(src + "/big.iso", 10'000'001);
         make_file(src + "/note.txt", 3);
         make_link("big.iso", src + "/link-to-big");  // the limit is for files, not links
       },
       limit_10mb, {"copy link-to-big 10000001", "copy note.txt 3"}},
      {"a source one second newer is unchanged, three seconds newer an update",
       [](auto src, auto dst) {
         make_file(src + "/one.txt", 5, kPast + 1);
         make_file(dst + "/one.txt", 5, kPast);
         make_file(src + "/three.txt", 5, kPast + 3);
         make_file(dst + "/three.txt", 5, kPast);
       },
       none, {"update three.txt 5"}},
      {"another size is an update even when the source is older",
       [](auto src, auto dst) {
         make_file(src + "/a.txt", 3, kPast);
         make_file(dst + "/a.txt", 4, kPast + 100);
       },
       none, {"update a.txt 3"}},
      {"a source dated next year counts as written now",
       [](auto src, auto dst) {
         const time_t next_year = now_secs() + 365 * 24 * 3600;
         make_file(src + "/fresh.txt", 5, next_year);
         make_file(dst + "/fresh.txt", 5, now_secs());
         make_file(src + "/stale.txt", 5, next_year);
         make_file(dst + "/stale.txt", 5, now_secs() - 10);
       },
       none, {"update stale.txt 5"}},
      {"the ignore file hides names at any depth, file endings and paths below a folder",
       [](auto src, auto dst) {
         std::ofstream(src + "/.tandemixignore") << "# comment\nnode_modules/\n*.log\r\ndocs/*.tmp\n!keep.log\n";
         make_file(src + "/node_modules/x.js");
         make_file(src + "/web/node_modules/y.js");
         make_file(src + "/app.log");
         make_file(src + "/keep.log");
         make_file(src + "/docs/a.tmp");
         make_file(src + "/docs/sub/b.tmp");
         make_file(src + "/docs/readme.md");
         make_file(src + "/other/c.tmp");
         fs::create_directories(dst + "/web");
         fs::create_directories(dst + "/docs/sub");
         make_file(dst + "/stale.log");   // hidden from the deletions as well
         make_file(dst + "/docs/old.tmp");
       },
       delete_extra,
       {"copy .tandemixignore 52", "copy docs/readme.md 1", "copy other/ 0"}},
      {"the program's own working entries are never listed; .trunk's other content is",
       [](auto src, auto dst) {
         make_file(src + "/.trunk/config.yaml");
         make_file(src + "/.trunk/out/o");
         make_file(src + "/.trunk/logs/l");
         make_file(src + "/.TandemixUndo/batch/u");
         make_file(src + "/.a.txt.tandemix-77-0.inprogress");
         make_file(src + "/sub/.b.txt.tandemix-77-3.inprogress");
         fs::create_directories(dst + "/sub");
         make_file(dst + "/.TandemixUndo/z");
         make_file(dst + "/sub/.c.tandemix-8-1.inprogress");
       },
       delete_extra, {"copy .trunk/config.yaml 1"}},
      {"a .trunk only in the target is entered, so that its work folders stay",
       [](auto src, auto dst) {
         make_file(dst + "/.trunk/out/x");
         make_file(dst + "/.trunk/cfg", 2);
       },
       delete_extra, {"delete .trunk/cfg 2"}},
      {"deletions: a target-only folder is one line, files their own size",
       [](auto src, auto dst) {
         make_file(dst + "/old/a");
         make_file(dst + "/old/deeper/b");
         make_file(dst + "/gone.txt", 3);
         make_link("gone.txt", dst + "/gone-link");
         make_file(src + "/kept/x");
         make_file(dst + "/kept/x");
         make_file(dst + "/kept/extra", 4);
         make_file(src + "/was-folder");
         make_file(dst + "/was-folder/inside", 6);  // the source has a file there: entered
       },
       delete_extra,
       {"delete old/ {}", "delete gone.txt 3", "delete gone-link 8", "delete kept/extra 4",
        "delete was-folder/inside 6", "update was-folder 1"}},
      {"without deleteExtra target-only entries stay unlisted",
       [](auto src, auto dst) { make_file(dst + "/old/a"); }, none, {}},
      {"a source folder where the target has a file or a link is a folder copy",
       [](auto src, auto dst) {
         make_file(src + "/d/x");
         make_file(dst + "/d");
         make_file(src + "/e/x");
         fs::create_directories(dst + "/real-e");
         make_link("real-e", dst + "/e");
       },
       none, {"copy d/ 0", "copy e/ 0"}},
      {"links: dangling ones by their own size, links to folders as folders, texts compared as paths",
       [](auto src, auto dst) {
         const std::string outside = fs::path(src).parent_path().string() + "/outside";
         make_file(outside + "/f", 5);
         make_file(outside + "/g", 7);
         fs::create_directories(outside + "/dir");
         make_link("nowhere", src + "/dangling");
         make_link("nowhere", src + "/dangling-but-present");
         make_file(dst + "/dangling-but-present", 2);
         make_link(outside + "/dir", src + "/to-dir");
         make_link(outside + "/dir", src + "/to-dir-is-folder");
         fs::create_directories(dst + "/to-dir-is-folder");
         make_link(outside + "/dir", src + "/to-dir-is-file");
         make_file(dst + "/to-dir-is-file");
         make_link(outside + "/f", src + "/same-text");
         make_link(outside + "//./f", dst + "/same-text");
         make_link(outside + "/f", src + "/other-text");
         make_link(outside + "/g", dst + "/other-text");
         make_link(outside + "/f", src + "/to-file");
       },
       none,
       {"copy dangling 7", "copy to-dir/ 0", "copy to-file 5", "update other-text 5", "update to-dir-is-file 0"}},
      {"a source file or a link to one against a target folder is an update",
       [](auto src, auto dst) {
         fs::create_directories(dst + "/f");
         fs::create_directories(dst + "/l");
         struct stat folder {};
         lstat((dst + "/f").c_str(), &folder);  // the file gets the folder's own size
         make_file(src + "/f", folder.st_size, kPast);
         make_file(src + "/target-of-l", folder.st_size, kPast);
         make_link("target-of-l", src + "/l");
         make_file(dst + "/target-of-l", folder.st_size, kPast);
       },
       none, {"update f {}", "update l {}"}},
      {"pipes, sockets and devices are left out",
       [](auto src, auto dst) { ASSERT_EQ(mkfifo((src + "/pipe").c_str(), 0644), 0); }, none, {}},
      {"equal size and time: the content counts only with verifyChecksums",
       same_size_and_time,
       none, {}},
      {"with verifyChecksums other content is an update",
       same_size_and_time,
       [](CompareOptions& o) { o.verify_checksums = true; }, {"update same.bin 300000"}},
  };
  for (const Case& c : cases) {
    testing::ScratchDir scratch;
    const std::string src = scratch / "src", dst = scratch / "dst";
    fs::create_directory(src);
    fs::create_directory(dst);
    c.build(src, dst);
    CompareOptions o;
    o.source = src;
    o.target = dst;
    c.tune(o);
    const auto result = compare_trees(o);
    ASSERT_TRUE(result.ok()) << c.fact << ": " << result.error().text();
    EXPECT_EQ(lines(result.value()), with_target_sizes(c.want, dst)) << c.fact;
  }
}

}  // namespace
}  // namespace tandemix
