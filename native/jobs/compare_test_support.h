#pragma once
// Tests only: folders to compare and the comparison's lines in a comparable form, for the
// comparison's tests. Include as "jobs/compare_test_support.h".

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "jobs/compare_trees.h"
#include "remote/mount_registry.h"
#include "../../tests/support/scratch_dir.h"

namespace tandemix::compare_test {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

inline constexpr time_t kPast = 1'600'000'000;  // a fixed time well before any test runs

inline time_t now_secs() { return std::time(nullptr); }

// A file of `size` bytes (sparse beyond the content) with the given modification time.
inline void make_file(const std::string& path, off_t size = 1, time_t mtime = kPast, const std::string& fill = "x") {
  fs::create_directories(fs::path(path).parent_path());
  std::string content;
  while (content.size() < static_cast<size_t>(std::min<off_t>(size, 4096))) content += fill;
  content.resize(static_cast<size_t>(std::min<off_t>(size, 4096)));
  std::ofstream(path, std::ios::binary) << content;
  ASSERT_EQ(truncate(path.c_str(), size), 0) << path;
  const timespec times[2] = {{mtime, 0}, {mtime, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

inline void make_link(const std::string& text, const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  fs::create_symlink(text, path);
}

// The same folder "real" on both sides; "pics" a link to it on one side, a real folder holding
// 1.jpg and 2.jpg on the other.
inline void make_link_against_folder(const std::string& link_side, const std::string& folder_side) {
  for (const auto& root : {link_side, folder_side}) make_file(root + "/real/a.txt", 1);
  make_link("real", link_side + "/pics");
  make_file(folder_side + "/pics/1.jpg", 2);
  make_file(folder_side + "/pics/2.jpg", 2);
}

// "copy photos/ 0", "update a.txt 12": one line per entry, "/" after a folder's rel, sorted
// so that cases do not depend on the order a folder is read in.
inline Lines lines(const std::vector<SyncPreviewEntry>& entries) {
  Lines out;
  for (const SyncPreviewEntry& e : entries) {
    out.push_back(std::string(sync_action_text(e.action)) + " " + e.rel + (e.is_dir ? "/" : "") + " " +
                  std::to_string(e.size));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The expected lines with "{}" replaced by the size the target entry has on this file system.
inline Lines with_target_sizes(Lines expected, const std::string& target) {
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

}  // namespace tandemix::compare_test
