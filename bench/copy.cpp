// The copy engine (run_copy_job, one item, an event sink that serialises every event as the
// program does, every file written unnamed and linked under its name once complete) against
// `cp -a` on disk, which keeps what the engine keeps (mode, owner, times, extended attributes):
// a 1 GiB file (target: at least 0.9 of its throughput) and 20,000 files of 1 to 8 KiB in 200
// folders (target: at most 1.2x its time). Each: one warm-up round, then five alternating rounds
// into fresh destinations, the disk synced between rounds, outside the timing. Prints the
// medians, their ratio and whether the target is met; exits 1 when one is missed.
//
// Usage: bench_copy   (no arguments; makes its data in a new folder under $TMPDIR, default
// /var/tmp, and removes it afterwards)

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/cancel_flag.h"
#include "core/job_progress.h"
#include "jobs/copy_routes.h"
#include "jobs/run_copy_job.h"
#include "bench_support.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kBigFile = std::size_t{1} << 30;
constexpr int kSmallFiles = 20000;
constexpr int kFolders = 200;

bool write_pattern(const std::string& path, std::size_t size, unsigned seed) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  std::vector<char> block(1 << 20);
  unsigned state = seed;
  for (char& c : block) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 16);
  }
  bool ok = true;
  for (std::size_t done = 0; ok && done < size;) {
    const std::size_t n = std::min(block.size(), size - done);
    block[0] = static_cast<char>(done >> 20);  // no two blocks alike
    ok = write(fd, block.data(), n) == static_cast<ssize_t>(n);
    done += n;
  }
  return close(fd) == 0 && ok;
}

bool prepare(const std::string& dir) {
  fs::create_directories(dir + "/small");
  if (!write_pattern(dir + "/big", kBigFile, 7)) return false;
  unsigned state = 4711;
  for (int i = 0; i < kSmallFiles; ++i) {
    const std::string folder = dir + "/small/folder-" + std::to_string(i % kFolders);
    if (i < kFolders) fs::create_directory(folder);
    state = state * 1103515245u + 12345u;
    const std::size_t size = 1024 + (state >> 8) % (7 * 1024 + 1);
    if (!write_pattern(folder + "/file-" + std::to_string(i) + ".dat", size, state)) return false;
  }
  sync();
  return true;
}

double seconds_of(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void run_engine(const std::string& src, const std::string& dst) {
  static const tandemix::CopyRoutes routes;
  std::size_t event_bytes = 0;
  const tandemix::ProgressSink sink = [&](const tandemix::JobProgress& event) {
    event_bytes += tandemix::to_json(event).dump().size();
  };
  const auto error = tandemix::run_copy_job(
      tandemix::CopyJob{"bench", tandemix::JobKind::Copy, {{src, dst, false}}, std::nullopt},
      tandemix::CancelFlag(), sink, routes);
  if (error) {
    std::fprintf(stderr, "run_copy_job failed: %s\n", error->c_str());
    std::exit(2);
  }
}

// Median seconds of cp and of the engine copying `src` to a fresh destination each round. With
// `keep`, the copies stay until the end: a tree created where one was just deleted costs more
// (the file system skips recently freed inodes), which would favour neither side reliably.
std::pair<double, double> measure(const std::string& src, const std::string& dst, bool keep) {
  std::vector<std::string> made;
  int next = 0;
  const auto fresh = [&] { return dst + "-" + std::to_string(next++); };
  const auto done_with = [&](const std::string& copy) {
    if (keep) {
      made.push_back(copy);
    } else {
      fs::remove_all(copy);
    }
    sync();
  };
  const auto cp_round = [&] {
    const std::string copy = fresh();
    const double secs = tandemix::bench::time_tool("/bin/cp", {"-a", src, copy});
    done_with(copy);
    return secs;
  };
  const auto engine_round = [&] {
    const std::string copy = fresh();
    const double secs = seconds_of([&] { run_engine(src, copy); });
    done_with(copy);
    return secs;
  };
  cp_round();  // warm-up
  engine_round();
  std::vector<double> cp_times, engine_times;
  tandemix::bench::alternating_rounds(
      5, [&] { cp_times.push_back(cp_round()); }, [&] { engine_times.push_back(engine_round()); });
  for (const std::string& copy : made) fs::remove_all(copy);
  return {tandemix::bench::median(cp_times), tandemix::bench::median(engine_times)};
}

}  // namespace

int main(int argc, char** argv) {
  tandemix::bench::take_no_arguments(argc, "bench_copy");
  const std::string dir = tandemix::bench::make_own_folder("tx-bench-copy");
  if (!prepare(dir)) {
    std::fprintf(stderr, "bench_copy: cannot prepare %s\n", dir.c_str());
    return 2;
  }
  const auto [cp_big, engine_big] = measure(dir + "/big", dir + "/big-copy", false);
  const auto [cp_small, engine_small] = measure(dir + "/small", dir + "/small-copy", true);

  using tandemix::bench::info;
  char text[96];
  std::snprintf(text, sizeof text, "cp -a %.3f s (%.0f MiB/s), run_copy_job %.3f s (%.0f MiB/s)", cp_big, 1024 / cp_big,
                engine_big, 1024 / engine_big);
  info("copy", "1 GiB file", text);
  std::snprintf(text, sizeof text, "cp -a %.3f s, run_copy_job %.3f s", cp_small, engine_small);
  info("copy", "20,000 files", text);
  const bool big_met = tandemix::bench::figure_at_least("copy", "1 GiB throughput share of cp -a", cp_big / engine_big, "", 0.9);
  const bool small_met = tandemix::bench::figure("copy", "20,000 files ratio to cp -a", engine_small / cp_small, "", 1.2);
  return big_met && small_met ? 0 : 1;
}
