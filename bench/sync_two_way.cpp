// compare_two_way against two `rsync -rlt --dry-run` runs, one each way (rsync compares only), on
// two disk trees of 50,000 files in 50 folders where 1 % of the files are changed on the left and
// another 1 % on the right. After a warm-up, five alternating rounds; prints the median times,
// the ratio of compare_two_way to both rsync runs together and whether it meets the target
// (<= 2.0). Exits 1 when not, 2 when a tool fails or the comparison lists other than the
// expected lines.
//
// Usage: bench_sync_two_way   (no arguments; makes its trees in a new folder under $TMPDIR,
// default /var/tmp, and removes that folder afterwards)

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "jobs/compare_two_way.h"
#include "bench_support.h"

namespace {

namespace fs = std::filesystem;
using tandemix::bench::Clock;
using tandemix::bench::median;

constexpr int kFolders = 50;
constexpr int kFilesPerFolder = 1000;
constexpr time_t kTime = 1'700'000'000;

bool write_file(const std::string& path, size_t size, time_t mtime) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const std::string content(size, 'x');
  const bool written = write(fd, content.data(), size) == static_cast<ssize_t>(size);
  const timespec times[2] = {{mtime, 0}, {mtime, 0}};
  const bool dated = futimens(fd, times) == 0;
  return close(fd) == 0 && written && dated;
}

// Fills both trees in `dir`, a folder this run made: of every hundred files one is newer and
// larger on the left, another on the right.
bool prepare(const std::string& dir) {
  for (int f = 0; f < kFolders; ++f) {
    const std::string rel = "/d" + std::to_string(f / 10) + "/s" + std::to_string(f % 10);
    fs::create_directories(dir + "/left" + rel);
    fs::create_directories(dir + "/right" + rel);
    for (int i = 0; i < kFilesPerFolder; ++i) {
      const std::string name = rel + "/file-" + std::to_string(i) + ".dat";
      const size_t size = 64 + static_cast<size_t>((f * 7919 + i * 104729) % 1000);
      const bool left_newer = i % 100 == 0, right_newer = i % 100 == 50;
      if (!write_file(dir + "/left" + name, left_newer ? size + 1 : size, left_newer ? kTime + 100 : kTime)) return false;
      if (!write_file(dir + "/right" + name, right_newer ? size + 1 : size, right_newer ? kTime + 100 : kTime)) return false;
    }
  }
  return true;
}

double run_rsync_both_ways(const std::string& dir) {
  using tandemix::bench::time_tool;
  return time_tool("/usr/bin/rsync", {"-rlt", "--dry-run", dir + "/left/", dir + "/right/"}) +
         time_tool("/usr/bin/rsync", {"-rlt", "--dry-run", dir + "/right/", dir + "/left/"});
}

double run_compare(const std::string& dir) {
  const auto start = Clock::now();
  const auto entries = tandemix::compare_two_way(dir + "/left", dir + "/right", {}, false, std::nullopt);
  const double secs = tandemix::bench::seconds_since(start);
  if (!entries.ok()) {
    std::fprintf(stderr, "compare_two_way failed: %s\n", entries.error().text().c_str());
    std::exit(2);
  }
  size_t left = 0, right = 0;
  for (const auto& e : entries.value()) {
    left += e.action == tandemix::SyncAction::LeftToRight;
    right += e.action == tandemix::SyncAction::RightToLeft;
  }
  const size_t expected = kFolders * kFilesPerFolder / 100;
  if (left != expected || right != expected || entries.value().size() != 2 * expected) {
    std::fprintf(stderr, "compare_two_way listed %zu lines (%zu left to right, %zu right to left), expected %zu each way\n",
                 entries.value().size(), left, right, expected);
    std::exit(2);
  }
  return secs;
}

}  // namespace

int main(int argc, char** argv) {
  (void)argv;
  tandemix::bench::take_no_arguments(argc, "bench_sync_two_way");
  const std::string dir = tandemix::bench::make_own_folder("tx-bench-sync-two-way");
  if (!prepare(dir)) {
    std::fprintf(stderr, "bench_sync_two_way: cannot write the trees in %s\n", dir.c_str());
    return 2;
  }
  run_compare(dir);  // warm-up: both trees in the caches
  run_rsync_both_ways(dir);
  std::vector<double> theirs, ours;
  tandemix::bench::alternating_rounds(
      5, [&] { theirs.push_back(run_rsync_both_ways(dir)); }, [&] { ours.push_back(run_compare(dir)); });
  using tandemix::bench::info;
  char counts[64];
  std::snprintf(counts, sizeof counts, "2 x %d files", kFolders * kFilesPerFolder);
  info("sync_two_way", "trees", counts);
  info("sync_two_way", "rsync -rlt -n both ways", std::to_string(median(theirs)) + " s");
  info("sync_two_way", "compare_two_way median", std::to_string(median(ours)) + " s");
  return tandemix::bench::figure("sync_two_way", "ratio two-way / rsync x2", median(ours) / median(theirs), "", 2.0) ? 0 : 1;
}
