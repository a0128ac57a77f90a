// Packing and unpacking a 500 MB tree with zip_create and zip_extract against `zip -r -q` and
// `unzip -q`. The tree mixes compressible text and random bytes (fixed seed) in two 100 MB
// files, twenty of 10 MB and two thousand of 50 KB. Three alternating rounds; prints the median
// times, the ratios (target <= 1.2 each) and the peak resident size against the largest file
// (target: below a tenth of it). Exits 1 when a target is missed.
//
// Usage: bench_zip_roundtrip [folder]   (default /var/tmp/tx-bench-zip; the tree is reused
// between runs, the folder removed afterwards unless it was given)

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "browse/zip_pack.h"
#include "browse/zip_unpack.h"
#include "platform/child_process.h"
#include "bench_support.h"

namespace {

namespace fs = std::filesystem;
using namespace tandemix::bench;

constexpr std::uint64_t kMiB = 1 << 20;
constexpr std::uint64_t kLargest = 100 * kMiB;

struct Random {
  std::uint64_t state;
  std::uint64_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
};

// Writes `size` bytes of random data or of text drawn from a small vocabulary.
bool write_file(const std::string& path, std::uint64_t size, bool random, Random& rng) {
  static const char* const kWords[] = {"alpha ", "beta ", "gamma ", "delta ", "file ", "folder ",
                                       "archive ", "tandem ", "pane ", "copy\n", "move ", "zip "};
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  std::string chunk;
  std::uint64_t left = size;
  bool ok = true;
  while (ok && left > 0) {
    chunk.clear();
    while (chunk.size() < kMiB) {
      if (random) {
        const std::uint64_t v = rng.next();
        chunk.append(reinterpret_cast<const char*>(&v), sizeof v);
      } else {
        chunk += kWords[rng.next() % 12];
      }
    }
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size()));
    ok = write(fd, chunk.data(), n) == static_cast<ssize_t>(n);
    left -= n;
  }
  return close(fd) == 0 && ok;
}

bool prepare(const std::string& tree) {
  const std::string done_mark = tree + "/.bench-complete";
  if (fs::exists(done_mark)) return true;
  fs::remove_all(tree);
  fs::create_directories(tree + "/small");
  Random rng{0x5eed1234abcdULL};
  bool ok = write_file(tree + "/large-random.bin", kLargest, true, rng) &&
            write_file(tree + "/large-text.txt", kLargest, false, rng);
  for (int i = 0; ok && i < 20; ++i) {
    ok = write_file(tree + "/medium-" + std::to_string(i), 10 * kMiB, i % 2 == 0, rng);
  }
  for (int i = 0; ok && i < 2000; ++i) {
    ok = write_file(tree + "/small/s-" + std::to_string(i), 50 * 1024, i % 2 == 0, rng);
  }
  return ok && close(open(done_mark.c_str(), O_WRONLY | O_CREAT, 0644)) == 0;
}

double run_tool(const std::string& cwd, std::vector<std::string> args) {
  tandemix::ChildRequest request;
  request.program = "/usr/bin/env";
  request.args = {"-C", cwd};
  request.args.insert(request.args.end(), args.begin(), args.end());
  const auto start = Clock::now();
  const auto outcome = tandemix::run_child(request);
  const double secs = seconds_since(start);
  if (!outcome.ok() || !outcome.value().succeeded()) {
    std::fprintf(stderr, "%s failed\n", args.front().c_str());
    std::exit(2);
  }
  return secs;
}

template <class Run>
double time_ours(const char* what, Run run) {
  const auto start = Clock::now();
  const std::optional<std::string> failed = run();
  const double secs = seconds_since(start);
  if (failed) {
    std::fprintf(stderr, "%s failed: %s\n", what, failed->c_str());
    std::exit(2);
  }
  return secs;
}

}  // namespace

int main(int argc, char** argv) {
  const bool own_folder = argc < 2;
  const std::string dir = own_folder ? "/var/tmp/tx-bench-zip" : argv[1];
  const std::string tree = dir + "/tree";
  if (!prepare(tree)) {
    std::fprintf(stderr, "cannot prepare %s\n", tree.c_str());
    return 2;
  }
  const long rss_before = peak_rss_kib();
  std::vector<double> zip_times, pack_times, unzip_times, unpack_times;
  for (int round = 0; round < 3; ++round) {
    for (const char* old : {"/tool.zip", "/ours.zip", "/tool-out", "/ours-out"}) fs::remove_all(dir + old);
    zip_times.push_back(run_tool(dir, {"zip", "-r", "-q", "tool.zip", "tree"}));
    pack_times.push_back(time_ours("zip_create", [&] { return tandemix::zip_create({tree}, dir + "/ours.zip"); }));
    unzip_times.push_back(run_tool(dir, {"unzip", "-q", "tool.zip", "-d", "tool-out"}));
    unpack_times.push_back(
        time_ours("zip_extract", [&] { return tandemix::zip_extract(dir + "/ours.zip", dir + "/ours-out"); }));
  }
  const double rss_peak_mib = static_cast<double>(peak_rss_kib()) / 1024.0;
  const double rss_growth_mib = static_cast<double>(peak_rss_kib() - rss_before) / 1024.0;
  const auto tool_size = fs::file_size(dir + "/tool.zip"), our_size = fs::file_size(dir + "/ours.zip");
  const double pack_ratio = median(pack_times) / median(zip_times);
  const double unpack_ratio = median(unpack_times) / median(unzip_times);
  const double largest_mib = static_cast<double>(kLargest) / kMiB;
  if (own_folder) fs::remove_all(dir);
  std::printf("tree: 500 MB (2 x 100 MB, 20 x 10 MB, 2000 x 50 KB; text and random)\n");
  std::printf("zip -r -q median:    %.2f s (%.1f MB)\n", median(zip_times), static_cast<double>(tool_size) / 1e6);
  std::printf("zip_create median:   %.2f s (%.1f MB)\n", median(pack_times), static_cast<double>(our_size) / 1e6);
  std::printf("pack ratio:          %.2f (target <= 1.2)\n", pack_ratio);
  std::printf("unzip -q median:     %.2f s\n", median(unzip_times));
  std::printf("zip_extract median:  %.2f s\n", median(unpack_times));
  std::printf("unpack ratio:        %.2f (target <= 1.2)\n", unpack_ratio);
  std::printf("peak resident:        %.1f MiB, %.1f MiB of it while packing and unpacking\n", rss_peak_mib,
              rss_growth_mib);
  std::printf("largest file:         %.0f MiB (target: growth below a tenth of it)\n", largest_mib);
  return pack_ratio <= 1.2 && unpack_ratio <= 1.2 && rss_growth_mib < largest_mib / 10 ? 0 : 1;
}
