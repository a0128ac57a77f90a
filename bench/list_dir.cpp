// list_dir against `LC_ALL=C ls -lA` on a disk folder of 100,000 entries (varied sizes, a few
// empty files, about 5 % folders, 1 % links, some hidden names, three owners). After a warm-up,
// five alternating rounds; prints the median times, their ratio (target <= 1.0), the size of
// the answer (as the page's DirListing in JSON, and as sent in columns), the peak resident growth
// of one listing (target <= 4x the answer as DirListing) and
// how much ten more listings raise the peak (target <= 10 %). Exits 1 when a target is missed,
// 2 on wrong arguments or a failure.
//
// Usage: bench_list_dir                makes its folder under $TMPDIR (default /var/tmp, a disk)
//        bench_list_dir --in PARENT    makes its folder as a new sub-folder of PARENT
//        bench_list_dir FOLDER         lists FOLDER as it is and writes nothing there
// A folder it made is removed again, and nothing else. The memory targets hold for the folder
// it made; on a given folder, whose make-up is unknown, the memory figures are shown only.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "browse/dir_entry.h"
#include "browse/list_dir.h"
#include "bench_support.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using tandemix::bench::figure;
using tandemix::bench::median;
using tandemix::bench::peak_rss_kib;

constexpr int kEntries = 100000;

// The folder this run made, removed at exit whatever the way out; empty when it made none.
std::string g_made_folder;

void remove_made_folder() {
  if (g_made_folder.empty()) return;
  std::error_code ignored;
  fs::remove_all(g_made_folder, ignored);
}

// Makes a new folder below `parent` (mkdtemp: never an existing one) and fills it.
bool make_folder(const std::string& parent, std::string& dir) {
  std::string pattern = parent + "/tx-bench-list-dir-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::fprintf(stderr, "bench_list_dir: cannot make a folder in %s: %s\n", parent.c_str(), std::strerror(errno));
    return false;
  }
  dir = g_made_folder = pattern;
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
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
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
  return true;
}

double run_ls(const std::string& dir) {
  return tandemix::bench::time_tool("/bin/ls", {"-lA", dir}, {{"LC_ALL", std::string("C")}});
}

struct Answer {
  size_t bytes = 0;
  size_t entries = 0;
  size_t listing_bytes = 0;  // the same listing as the page's DirListing objects, in JSON
};

// One listing up to the serialised answer as the command sends it; returns seconds and stores what
// the answer held.
double run_list_dir(const std::string& dir, Answer& answer) {
  const auto start = Clock::now();
  auto listing = tandemix::list_dir(dir, true);
  if (!listing.ok()) {
    std::fprintf(stderr, "bench_list_dir: list_dir failed: %s\n", listing.error().text().c_str());
    std::exit(2);
  }
  const std::string text = tandemix::serialize_dir_listing_columns(listing.value());
  const double secs = std::chrono::duration<double>(Clock::now() - start).count();
  answer.bytes = text.size();
  answer.entries = listing.value().entries.size();
  return secs;
}

// The size of the listing in the form the page's callers get it, as JSON (measured after the
// memory figures, as the text itself would raise the peak).
size_t listing_json_bytes(const std::string& dir) {
  auto listing = tandemix::list_dir(dir, true);
  return listing.ok() ? tandemix::serialize_dir_listing(listing.value()).size() : 0;
}

int usage() {
  std::fprintf(stderr,
               "usage: bench_list_dir                 (makes its folder under $TMPDIR, default /var/tmp)\n"
               "       bench_list_dir --in PARENT     (makes its folder as a new sub-folder of PARENT)\n"
               "       bench_list_dir FOLDER          (lists FOLDER as it is; writes nothing there)\n");
  return 2;
}

bool is_folder(const std::string& path) {
  std::error_code error;
  if (fs::is_directory(path, error)) return true;
  std::fprintf(stderr, "bench_list_dir: %s is not a folder\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir, parent;
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    parent = tmp && *tmp ? tmp : "/var/tmp";
  } else if (args.size() == 2 && args[0] == "--in") {
    parent = args[1];
  } else if (args.size() == 1 && !args[0].empty() && args[0][0] != '-') {
    dir = args[0];
  } else {
    return usage();
  }
  const bool made_here = dir.empty();
  if (!is_folder(made_here ? parent : dir)) return 2;
  std::atexit(remove_made_folder);
  if (made_here && !make_folder(parent, dir)) {
    std::fprintf(stderr, "bench_list_dir: cannot fill %s\n", dir.c_str());
    return 2;
  }

  Answer answer;
  const long rss_before = peak_rss_kib();
  run_list_dir(dir, answer);  // warm-up, and the peak growth of one listing
  const long rss_one = peak_rss_kib();
  run_ls(dir);

  std::vector<double> ls_times, ours;
  // Which side goes first alternates, so that neither always meets the cache the other left.
  tandemix::bench::alternating_rounds(5, [&] { ls_times.push_back(run_ls(dir)); },
                                      [&] { ours.push_back(run_list_dir(dir, answer)); });
  for (int i = 0; i < 10; ++i) run_list_dir(dir, answer);
  const long rss_ten = peak_rss_kib();
  answer.listing_bytes = listing_json_bytes(dir);

  const double growth = static_cast<double>(rss_one - rss_before) * 1024.0;
  // Against the listing the caller gets (the bridge sends it in a denser form of columns).
  const double growth_factor = growth / static_cast<double>(std::max<size_t>(answer.listing_bytes, 1));
  const double ten_raise = static_cast<double>(rss_ten - rss_one) / static_cast<double>(rss_one);
  std::printf("list_dir: folder %s (%s; %zu entries counted)\n", dir.c_str(),
              made_here ? "made for this run, removed after it" : "given, read only", answer.entries);
  std::printf("list_dir: %-28s %8.3f s\n", "ls -lA median", median(ls_times));
  std::printf("list_dir: %-28s %8.3f s\n", "list_dir median", median(ours));
  std::printf("list_dir: %-28s %8zu bytes\n", "answer size", answer.listing_bytes);
  std::printf("list_dir: %-28s %8zu bytes\n", "sent in columns", answer.bytes);
  bool met = figure("list_dir", "ratio list_dir / ls", median(ours) / median(ls_times), "", 1.0);
  if (made_here) {
    met = figure("list_dir", "peak growth, one listing", growth_factor, "x", 4.0) && met;
    met = figure("list_dir", "peak raise, ten more", ten_raise * 100.0, " %", 10.0) && met;
  } else {
    std::printf("list_dir: %-28s %8.2fx  (no target on a given folder)\n", "peak growth, one listing", growth_factor);
    std::printf("list_dir: %-28s %8.2f %% (no target on a given folder)\n", "peak raise, ten more", ten_raise * 100.0);
  }
  return met ? 0 : 1;
}
