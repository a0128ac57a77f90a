// compare_trees with deleteExtra against `rsync -an --delete src/ dst/` (a dry run: rsync only
// compares) on two disk trees of 100,000 files in 100 folders, where the target has 1 % of the
// files changed, 1 % missing and 1 % extra. After a warm-up, five alternating rounds; prints one
// line: the median times, their ratio and whether it meets the target (<= 1.0). Exits 1 when
// not, 2 when a tool fails or the comparison lists other than the expected 3,000 lines.
//
// Usage: bench_compare_trees   (no arguments; makes its trees in a new folder under $TMPDIR,
// default /var/tmp, and removes that folder afterwards)

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "jobs/compare_trees.h"
#include "bench_support.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using tandemix::bench::median;

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 1000;
constexpr time_t kTime = 1'700'000'000;

bool write_file(const std::string& path, size_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const std::string content(size, 'x');
  const bool written = write(fd, content.data(), size) == static_cast<ssize_t>(size);
  const timespec times[2] = {{kTime, 0}, {kTime, 0}};
  const bool dated = futimens(fd, times) == 0;
  return close(fd) == 0 && written && dated;
}

// Fills both trees in `dir`, a folder this run made.
bool prepare(const std::string& dir) {
  for (int f = 0; f < kFolders; ++f) {
    const std::string rel = "/d" + std::to_string(f / 10) + "/s" + std::to_string(f % 10);
    fs::create_directories(dir + "/src" + rel);
    fs::create_directories(dir + "/dst" + rel);
    for (int i = 0; i < kFilesPerFolder; ++i) {
      const std::string name = rel + "/file-" + std::to_string(i) + ".dat";
      const size_t size = 64 + static_cast<size_t>((f * 7919 + i * 104729) % 1000);
      if (!write_file(dir + "/src" + name, size)) return false;
      // Of every hundred files one is changed, one missing in the target, one extra there.
      if (i % 100 == 1) continue;
      if (!write_file(dir + "/dst" + name, i % 100 == 0 ? size + 1 : size)) return false;
      if (i % 100 == 2 && !write_file(dir + "/dst" + rel + "/extra-" + std::to_string(i) + ".dat", size)) return false;
    }
  }
  return true;
}

double run_rsync(const std::string& dir) {
  return tandemix::bench::time_tool("/usr/bin/rsync", {"-an", "--delete", dir + "/src/", dir + "/dst/"});
}

double run_compare(const std::string& dir) {
  tandemix::CompareOptions options;
  options.source = dir + "/src";
  options.target = dir + "/dst";
  options.delete_extra = true;
  const auto start = Clock::now();
  const auto entries = tandemix::compare_trees(options);
  const double secs = std::chrono::duration<double>(Clock::now() - start).count();
  if (!entries.ok()) {
    std::fprintf(stderr, "compare_trees failed: %s\n", entries.error().text().c_str());
    std::exit(2);
  }
  const size_t expected = 3 * kFolders * kFilesPerFolder / 100;
  if (entries.value().size() != expected) {
    std::fprintf(stderr, "compare_trees listed %zu lines, expected %zu\n", entries.value().size(), expected);
    std::exit(2);
  }
  return secs;
}

}  // namespace

int main(int argc, char** argv) {
  tandemix::bench::take_no_arguments(argc, "bench_compare_trees");
  const std::string dir = tandemix::bench::make_own_folder("tx-bench-compare");
  if (!prepare(dir)) {
    std::fprintf(stderr, "bench_compare_trees: cannot write the trees in %s\n", dir.c_str());
    return 2;
  }
  run_compare(dir);  // warm-up: both trees in the caches
  run_rsync(dir);
  std::vector<double> theirs, ours;
  tandemix::bench::alternating_rounds(
      5, [&] { theirs.push_back(run_rsync(dir)); }, [&] { ours.push_back(run_compare(dir)); });
  using tandemix::bench::info;
  char counts[64];
  std::snprintf(counts, sizeof counts, "2 x %d files", kFolders * kFilesPerFolder);
  info("compare_trees", "trees", counts);
  info("compare_trees", "rsync -an --delete median", std::to_string(median(theirs)) + " s");
  info("compare_trees", "compare_trees median", std::to_string(median(ours)) + " s");
  return tandemix::bench::figure("compare_trees", "ratio compare_trees / rsync", median(ours) / median(theirs), "", 1.0) ? 0 : 1;
}
