// list_dir of a folder of 20,000 entries on the program's own WebDAV drive (listed straight from
// the server, rclone's JSON read and turned into the page's entries) against `rclone lsjson` of
// the same folder with the same settings, both against `rclone serve webdav` over HTTPS on
// 127.0.0.1. After a warm-up, five alternating rounds; prints one line: the median times, their
// ratio and whether it meets the target (<= 1.1). Exits 1 when not, 2 on a failure.
//
// Usage: bench_remote_list   (no arguments; needs root for its mount, which it makes in a
// private mount namespace of its own; everything goes to a new folder under $TMPDIR, default
// /var/tmp, which is removed afterwards)

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "webdav_drive.h"
#include "browse/list_dir.h"
#include "remote/mount_registry.h"
#include "remote/mount_remote.h"
#include "remote/rclone_env.h"
#include "remote/rclone_paths.h"
#include "remote/rclone_run.h"
#include "../tests/support/loopback_servers.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using tandemix::bench::median;
using tandemix::bench::time_tool;
namespace remote = tandemix::remote;

constexpr int kEntries = 20000;
constexpr const char* kNamespaceMark = "TANDEMIX_BENCH_REMOTE_LIST_NAMESPACE";

int fail(const std::string& why) {
  std::fprintf(stderr, "bench_remote_list: %s\n", why.c_str());
  return 2;
}

// Unmounts and forgets every drive this run made (before its folder goes).
struct DrivesEnd {
  ~DrivesEnd() {
    for (const auto& record : remote::copy_mount_records()) {
      remote::unmount_path(record.mount_path, std::chrono::seconds(15));
      remote::forget_mount(record.mount_path);
    }
  }
};

int measure(const std::string& dir) {
  const std::string served = dir + "/served";
  fs::create_directories(served);
  for (int i = 0; i < kEntries; ++i) {
    const std::string path = served + "/entry-" + std::to_string(i) + (i % 3 ? ".txt" : ".jpg");
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 || write(fd, "data", static_cast<size_t>(i % 5)) < 0 || close(fd) != 0) return fail("cannot write " + path);
  }
  if (!tandemix::bench::use_data_and_certificate_in(dir)) return fail("openssl cannot make a certificate");
  const tandemix::bench::WebdavDrive webdav =
      tandemix::bench::serve_webdav_drive(served, dir, tandemix::test_support::DiskChanges::Cached);
  if (!webdav.server.ok()) return fail("rclone serve webdav does not answer: " + webdav.server.log());
  const remote::RemoteSpec& spec = webdav.spec;
  const std::string& password = webdav.password;
  DrivesEnd drives_end;
  auto drive = remote::mount_remote(spec, password, false);
  if (!drive) return fail("the drive cannot be mounted: " + drive.error().text());

  const std::string& rclone = webdav.rclone;
  const std::string& obscured = webdav.obscured;
  tandemix::ChildRequest lsjson = remote::rclone_request(
      rclone, {"lsjson", "--no-mimetype", "--contimeout", "15s", "--timeout", "2m", "--retries", "2",
               remote::remote_rclone_root(spec)},
      remote::build_remote_rclone_env(spec, obscured));
  const auto run_lsjson = [&] { return time_tool(lsjson.program, lsjson.args, lsjson.env); };
  size_t listed = 0;
  const auto run_list_dir = [&] {
    const auto start = Clock::now();
    auto listing = tandemix::list_dir(drive.value(), true);
    const double secs = std::chrono::duration<double>(Clock::now() - start).count();
    listed = listing ? listing.value().entries.size() : 0;
    return secs;
  };
  run_list_dir();  // warm-up: the server's folder in its caches
  run_lsjson();
  std::vector<double> ours, theirs;
  for (int round = 0; round < 5; ++round) {
    theirs.push_back(run_lsjson());
    ours.push_back(run_list_dir());
    if (listed != kEntries) return fail("list_dir listed " + std::to_string(listed) + " entries, not " + std::to_string(kEntries));
  }
  const double ratio = median(ours) / median(theirs);
  const bool met = ratio <= 1.1;
  std::printf("remote_list: list_dir of a WebDAV drive folder of %d entries %.3f s, rclone lsjson %.3f s, ratio %.2f "
              "target <= 1.1  %s\n",
              kEntries, median(ours), median(theirs), ratio, met ? "met" : "missed");
  return met ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  return tandemix::bench::mounting_bench_main(argc, "bench_remote_list", kNamespaceMark, "tx-bench-remote-list", measure);
}
