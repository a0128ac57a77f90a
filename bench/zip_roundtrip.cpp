// Packing and unpacking a 500 MB tree with zip_create and zip_extract against `zip -r -q` and
// `unzip -q`. The tree mixes compressible text and random bytes (fixed seed) in two 100 MB
// files, twenty of 10 MB and two thousand of 50 KB. Three alternating rounds; prints the median
// times, the ratios (target <= 1.2 each) and the peak resident size against the largest file
// (target: below a tenth of it). Exits 1 when a target is missed.
//
// Usage: bench_zip_roundtrip   (no arguments; makes its tree in a new folder under $TMPDIR,
// default /var/tmp, and removes it afterwards)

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

// Writes the tree into `tree`, inside a folder this run made.
bool prepare(const std::string& tree) {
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
  return ok;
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
  tandemix::bench::take_no_arguments(argc, "bench_zip_roundtrip");
  const std::string dir = tandemix::bench::make_own_folder("tx-bench-zip");
  const std::string tree = dir + "/tree";
  if (!prepare(tree)) {
    std::fprintf(stderr, "bench_zip_roundtrip: cannot prepare %s\n", tree.c_str());
    return 2;
  }
  const long rss_before = peak_rss_kib();
  std::vector<double> zip_times, pack_times, unzip_times, unpack_times;
  using tandemix::bench::run_in_turn;
  for (int round = 0; round < 3; ++round) {
    for (const char* old : {"/tool.zip", "/ours.zip", "/tool-out", "/ours-out"}) fs::remove_all(dir + old);
    run_in_turn(round, [&] { zip_times.push_back(run_tool(dir, {"zip", "-r", "-q", "tool.zip", "tree"})); },
               [&] {
                 pack_times.push_back(
                     time_ours("zip_create", [&] { return tandemix::zip_create({tree}, dir + "/ours.zip"); }));
               });
    run_in_turn(round, [&] { unzip_times.push_back(run_tool(dir, {"unzip", "-q", "tool.zip", "-d", "tool-out"})); },
               [&] {
                 unpack_times.push_back(
                     time_ours("zip_extract", [&] { return tandemix::zip_extract(dir + "/ours.zip", dir + "/ours-out"); }));
               });
  }
  const double rss_growth_mib = static_cast<double>(peak_rss_kib() - rss_before) / 1024.0;
  const auto tool_size = fs::file_size(dir + "/tool.zip"), our_size = fs::file_size(dir + "/ours.zip");
  const double largest_mib = static_cast<double>(kLargest) / kMiB;
  using tandemix::bench::figure;
  using tandemix::bench::info;
  char text[96];
  info("zip_roundtrip", "tree", "500 MB (2 x 100 MB, 20 x 10 MB, 2000 x 50 KB; text and random)");
  std::snprintf(text, sizeof text, "%.2f s (%.1f MB)", median(zip_times), static_cast<double>(tool_size) / 1e6);
  info("zip_roundtrip", "zip -r -q median", text);
  std::snprintf(text, sizeof text, "%.2f s (%.1f MB)", median(pack_times), static_cast<double>(our_size) / 1e6);
  info("zip_roundtrip", "zip_create median", text);
  std::snprintf(text, sizeof text, "%.2f s / %.2f s", median(unzip_times), median(unpack_times));
  info("zip_roundtrip", "unzip -q / zip_extract median", text);
  const bool pack = figure("zip_roundtrip", "ratio zip_create / zip", median(pack_times) / median(zip_times), "", 1.2);
  const bool unpack = figure("zip_roundtrip", "ratio zip_extract / unzip", median(unpack_times) / median(unzip_times), "", 1.2);
  const bool memory = figure("zip_roundtrip", "resident growth", rss_growth_mib, " MiB", largest_mib / 10);
  return pack && unpack && memory ? 0 : 1;
}
