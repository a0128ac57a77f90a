// compare_trees of 20,000 local files against their copy on the program's own WebDAV drive
// (the drive side listed straight from the server in one rclone listing) against
// `rclone check --size-only --one-way` of the same pair, the server `rclone serve webdav` over
// HTTPS on 127.0.0.1. After a warm-up, five alternating rounds; prints one line: the median
// times, their ratio and whether it meets the target (<= 1.1). Exits 1 when not, 2 on a failure.
//
// Usage: bench_remote_compare   (no arguments; everything goes to a new folder under $TMPDIR,
// default /var/tmp, which is removed afterwards)

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "webdav_drive.h"
#include "jobs/compare_trees.h"
#include "jobs/compare_tree_maps.h"
#include "jobs/tree_listing.h"
#include "remote/mount_registry.h"
#include "remote/rclone_env.h"
#include "remote/rclone_run.h"
#include "../tests/support/drive_record.h"
#include "../tests/support/loopback_servers.h"

namespace {

namespace fs = std::filesystem;
using namespace tandemix;
using bench::Clock;
using bench::median;
using bench::seconds_since;
using bench::time_tool;

constexpr int kFiles = 20000;
constexpr int kFolders = 100;
constexpr const char* kName = "remote_compare";

int fail(const std::string& why) {
  std::fprintf(stderr, "bench_remote_compare: %s\n", why.c_str());
  return 2;
}

bool write_tree(const std::string& root) {
  for (int f = 0; f < kFolders; ++f) {
    const std::string folder = root + "/folder-" + std::to_string(f);
    fs::create_directories(folder);
    for (int i = 0; i < kFiles / kFolders; ++i) {
      const std::string path = folder + "/file-" + std::to_string(i) + ".txt";
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd < 0 || write(fd, "some text", static_cast<size_t>(1 + i % 9)) < 0 || close(fd) != 0) return false;
    }
  }
  return true;
}

int measure(const std::string& dir) {
  const std::string source = dir + "/source";
  const std::string served = dir + "/served";
  if (!write_tree(source)) return fail("cannot write the source tree");
  fs::create_directories(served);
  fs::copy(source, served + "/copy", fs::copy_options::recursive);
  if (!bench::use_data_and_certificate_in(dir)) return fail("openssl cannot make a certificate");
  const bench::WebdavDrive webdav = bench::serve_webdav_drive(served, dir, test_support::DiskChanges::Cached);
  if (!webdav.server.ok()) return fail("rclone serve webdav does not answer: " + webdav.server.log());
  const remote::RemoteSpec& spec = webdav.spec;
  const std::string& rclone = webdav.rclone;
  const std::string& obscured = webdav.obscured;
  // The drive as the program registers it; its folder is never read, the server answers.
  const std::string drive = dir + "/drive";
  fs::create_directories(drive);
  test_support::register_drive_record(drive, spec, obscured);

  ChildRequest check = remote::rclone_request(
      rclone, {"check", "--size-only", "--one-way", "--contimeout", "15s", "--timeout", "5m", source, "TANDEMIX:copy"},
      remote::build_remote_rclone_env(spec, obscured));
  const auto run_check = [&] { return time_tool(check.program, check.args, check.env); };
  size_t lines = 1;
  const auto run_compare = [&] {
    CompareOptions options;
    options.source = source;
    options.target = drive + "/copy";
    options.delete_extra = true;
    const auto start = Clock::now();
    auto preview = compare_trees(options);
    const double secs = seconds_since(start);
    lines = preview ? preview.value().size() : 1;
    return secs;
  };
  run_compare();
  run_check();
  std::vector<double> ours, theirs;
  for (int round = 0; round < 5; ++round) {
    theirs.push_back(run_check());
    ours.push_back(run_compare());
    if (lines != 0) return fail("compare_trees found " + std::to_string(lines) + " differences, not 0");
  }
  // Where the time goes: the drive side's listing alone (rclone lsjson, read into the map).
  const auto listing_start = Clock::now();
  auto listed = list_tree_entries(drive + "/copy", {}, true);
  bench::info(kName, "drive listing alone", std::to_string(seconds_since(listing_start)) + " s");
  if (!listed) return fail("the drive cannot be listed: " + listed.error().text());
  const auto walk_start = Clock::now();
  auto walked = list_tree_entries(source, {}, false);
  bench::info(kName, "local walk alone", std::to_string(seconds_since(walk_start)) + " s");
  const auto maps_start = Clock::now();
  auto compared = compare_tree_maps(walked.value(), listed.value(), true, 0);
  bench::info(kName, "map comparison alone", std::to_string(seconds_since(maps_start)) + " s");
  const double ratio = median(ours) / median(theirs);
  bench::info(kName, "compare_trees", std::to_string(median(ours)) + " s");
  bench::info(kName, "rclone check", std::to_string(median(theirs)) + " s");
  return bench::figure(kName, "ratio", ratio, "x", 1.1) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  (void)argv;
  bench::take_no_arguments(argc, "bench_remote_compare");
  const std::string dir = bench::make_own_folder("tx-bench-remote-compare");
  return measure(dir);
}
