// list_dir against `LC_ALL=C ls -lA` on a disk folder of 100,000 entries (varied sizes, a few
// empty files, about 5 % folders, 1 % links, some hidden names, three owners). After a warm-up,
// five alternating rounds; prints the median times, their ratio (target <= 1.0), the size of
// the serialised answer, the peak resident growth of one listing (target <= 4x the answer) and
// how much ten more listings raise the peak (target <= 10 %). Exits 1 when a target is missed.
//
// Usage: bench_list_dir [folder]   (default /var/tmp/tx-bench-list-dir; made when missing and
// removed again afterwards unless it was given)

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "browse/dir_entry.h"
#include "browse/list_dir.h"
#include "platform/child_process.h"

namespace {

using tandemix::bench::median;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kEntries = 100000;

long peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Fills the folder once; a complete folder from an earlier run is reused.
bool prepare(const std::string& dir) {
  const std::string done_mark = dir + "/.bench-complete";
  if (fs::exists(done_mark)) return true;
  fs::remove_all(dir);
  fs::create_directories(dir);
  const uid_t owners[] = {0, 1, 65534};
  unsigned state = 4711;
  for (int i = 0; i < kEntries; ++i) {
    state = state * 1103515245u + 12345u;
    const bool hidden = (state >> 8) % 20 == 0;
    const std::string name = (hidden ? "." : "") + std::string("entry-") + std::to_string(i) +
                             ((state >> 12) % 3 == 0 ? ".txt" : (state >> 12) % 3 == 1 ? ".JPG" : "");
    const std::string path = dir + "/" + name;
    if (i % 20 == 0) {
      fs::create_directory(path);
    } else if (i % 100 == 1) {
      fs::create_symlink("entry-" + std::to_string(i - 1), path);
    } else {
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0) return false;
      // Sparse files: sizes up to 16 MiB without filling the disk.
      const off_t size = (state >> 16) % 50 == 0 ? 0 : static_cast<off_t>((state >> 4) % (16u << 20));
      const bool sized = ftruncate(fd, size) == 0;
      close(fd);
      if (!sized) return false;
    }
    if (geteuid() == 0) {
      const uid_t owner = owners[(state >> 20) % 3];
      lchown(path.c_str(), owner, owner);
    }
  }
  return close(open(done_mark.c_str(), O_WRONLY | O_CREAT, 0644)) == 0;
}

double run_ls(const std::string& dir) {
  tandemix::ChildRequest request;
  request.program = "/bin/ls";
  request.args = {"-lA", dir};
  request.env = {{"LC_ALL", std::string("C")}};
  request.on_out_line = [](std::string_view) {};  // piped and dropped
  const auto start = Clock::now();
  const auto outcome = tandemix::run_child(request);
  const double secs = std::chrono::duration<double>(Clock::now() - start).count();
  if (!outcome.ok() || !outcome.value().succeeded()) {
    std::fprintf(stderr, "ls failed\n");
    std::exit(2);
  }
  return secs;
}

// One listing up to the serialised answer; returns seconds and stores the answer's size.
double run_list_dir(const std::string& dir, size_t& answer_bytes) {
  const auto start = Clock::now();
  auto listing = tandemix::list_dir(dir, true);
  if (!listing.ok()) {
    std::fprintf(stderr, "list_dir failed: %s\n", listing.error().text().c_str());
    std::exit(2);
  }
  const std::string answer = tandemix::serialize_dir_listing(listing.value());
  const double secs = std::chrono::duration<double>(Clock::now() - start).count();
  answer_bytes = answer.size();
  return secs;
}

}  // namespace

int main(int argc, char** argv) {
  const auto [dir, own_folder] = tandemix::bench::bench_folder(argc, argv, "/var/tmp/tx-bench-list-dir");
  if (!prepare(dir)) {
    std::fprintf(stderr, "cannot prepare %s\n", dir.c_str());
    return 2;
  }
  size_t answer_bytes = 0;
  const long rss_before = peak_rss_kib();
  run_list_dir(dir, answer_bytes);  // warm-up, and the peak growth of one listing
  const long rss_one = peak_rss_kib();
  run_ls(dir);

  std::vector<double> ls_times, ours;
  for (int round = 0; round < 5; ++round) {
    ls_times.push_back(run_ls(dir));
    ours.push_back(run_list_dir(dir, answer_bytes));
  }
  for (int i = 0; i < 10; ++i) run_list_dir(dir, answer_bytes);
  const long rss_ten = peak_rss_kib();

  const double ratio = median(ours) / median(ls_times);
  const double growth = static_cast<double>(rss_one - rss_before) * 1024.0;
  const double growth_factor = growth / static_cast<double>(answer_bytes);
  const double ten_raise = static_cast<double>(rss_ten - rss_one) / static_cast<double>(rss_one);
  if (own_folder) fs::remove_all(dir);
  std::printf("folder: %s (%d entries)\n", dir.c_str(), kEntries);
  std::printf("ls -lA median:   %.3f s\n", median(ls_times));
  std::printf("list_dir median: %.3f s\n", median(ours));
  std::printf("ratio:           %.2f (target <= 1.0)\n", ratio);
  std::printf("answer size:     %zu bytes\n", answer_bytes);
  std::printf("peak growth:     %.0f bytes = %.2fx the answer (target <= 4)\n", growth, growth_factor);
  std::printf("ten more:        peak +%.1f %% (target <= 10 %%)\n", ten_raise * 100.0);
  return ratio <= 1.0 && growth_factor <= 4.0 && ten_raise <= 0.10 ? 0 : 1;
}
