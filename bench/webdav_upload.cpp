// Copy jobs onto a WebDAV volume (uploads straight to the server: PUT and PROPFIND per file,
// MKCOL per folder) against `rclone copy --transfers 1` to the same server, `rclone serve
// webdav` over http on 127.0.0.1. The volume is simulated: the mount table is overridden to say
// the server's own folder is a davfs2 mount of it, and a private keyring (its own D-Bus session)
// holds the login. Two loads: 500 files of 4 KiB in 5 folders, and one 256 MiB file. Medians of
// three alternating rounds; prints one line per load with the times, their ratio and whether it
// meets its target (<= 1.0 and <= 1.1). Exits 1 when one is missed, 2 on a failure.
//
// Usage: bench_webdav_upload   (no arguments; everything goes to a new folder under $TMPDIR,
// default /var/tmp, which is removed afterwards)

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "jobs/copy_routes.h"
#include "jobs/run_copy_job.h"
#include "platform/mountinfo.h"
#include "platform/random_text.h"
#include "../tests/support/network_password_items.h"
#include "../tests/support/webdav_servers.h"

namespace {

namespace fs = std::filesystem;
using tandemix::bench::median;
using tandemix::bench::seconds_since;
using tandemix::bench::time_tool;
using Clock = std::chrono::steady_clock;

constexpr const char* kName = "bench_webdav_upload";
constexpr const char* kSessionMark = "TANDEMIX_BENCH_WEBDAV_SESSION";

int fail(const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", kName, why.c_str());
  return 2;
}

bool write_bytes(const std::string& path, size_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::string chunk(1 << 20, 'x');
  for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>('a' + (i * 7919) % 26);
  size_t left = size;
  bool ok = true;
  while (ok && left > 0) {
    const size_t n = std::min(left, chunk.size());
    ok = write(fd, chunk.data(), n) == static_cast<ssize_t>(n);
    left -= n;
  }
  return close(fd) == 0 && ok;
}

struct Load {
  const char* figure;
  std::string source;
  double limit;
};

int measure(const std::string& dir) {
  fs::create_directories(dir);
  const std::string served = dir + "/served";
  const std::string small = dir + "/small";
  const std::string big = dir + "/big.bin";
  for (int folder = 0; folder < 5; ++folder) {
    const std::string sub = small + "/folder-" + std::to_string(folder);
    fs::create_directories(sub);
    for (int i = 0; i < 100; ++i) {
      if (!write_bytes(sub + "/file-" + std::to_string(i) + ".txt", 4096)) return fail("cannot write into " + sub);
    }
  }
  if (!write_bytes(big, 256u << 20)) return fail("cannot write " + big);

  const std::string password = tandemix::random_hex(12);
  tandemix::test_support::BackgroundServer server =
      tandemix::test_support::serve_rclone_webdav_http(served, "bench", password);
  if (!server.ok()) return fail("rclone serve webdav does not answer: " + server.log());
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
  if (!tandemix::test_support::store_network_password(
          {{"server", "127.0.0.1"}, {"port", std::to_string(server.port())}, {"protocol", "http"}, {"user", "bench"}},
          password)) {
    return fail("secret-tool cannot store the login");
  }
  tandemix::ScopedMountInfoOverride mounts("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n2 1 0:50 / " + served +
                                           " rw - fuse " + url + " rw\n");

  tandemix::ChildRequest obscure;
  obscure.program = "/usr/bin/rclone";
  obscure.args = {"obscure", "-"};
  obscure.input = password;
  obscure.env = {{"RCLONE_CONFIG", ""}};
  auto obscured = tandemix::run_child(std::move(obscure));
  if (!obscured || !obscured.value().succeeded()) return fail("rclone obscure failed");
  std::string obscured_password = obscured.value().out;
  while (!obscured_password.empty() && obscured_password.back() == '\n') obscured_password.pop_back();
  const std::vector<std::pair<std::string, std::optional<std::string>>> rclone_env = {
      {"RCLONE_CONFIG", ""}, {"RCLONE_WEBDAV_URL", url}, {"RCLONE_WEBDAV_USER", "bench"},
      {"RCLONE_WEBDAV_PASS", obscured_password}};

  const tandemix::CopyRoutes routes = tandemix::program_copy_routes();
  const Load loads[] = {{"500 files of 4 KiB ratio", small, 1.0}, {"one 256 MiB file ratio", big, 1.1}};
  bool all_met = true;
  int round_id = 0;
  for (const Load& load : loads) {
    const std::string name = fs::path(load.source).filename();
    std::vector<double> ours, theirs;
    for (int round = 0; round < 3; ++round) {
      const std::string ours_dest = "ours-" + std::to_string(++round_id);
      const auto start = Clock::now();
      const auto error = tandemix::run_copy_job(
          tandemix::CopyJob{"bench", tandemix::JobKind::Copy, {{load.source, served + "/" + ours_dest + "/" + name, false}},
                            std::nullopt},
          tandemix::CancelFlag(), [](const tandemix::JobProgress&) {}, routes);
      ours.push_back(seconds_since(start));
      if (error) return fail("the copy job failed: " + *error);
      const std::string theirs_dest = ":webdav:theirs-" + std::to_string(round_id) + "/" + name;
      theirs.push_back(time_tool("/usr/bin/rclone",
                                 fs::is_directory(load.source)
                                     ? std::vector<std::string>{"copy", "--transfers", "1", load.source, theirs_dest}
                                     : std::vector<std::string>{"copyto", "--transfers", "1", load.source, theirs_dest},
                                 rclone_env));
    }
    const double ratio = median(ours) / median(theirs);
    char times[160];
    std::snprintf(times, sizeof times, "copy job %.3f s, rclone %.3f s", median(ours), median(theirs));
    tandemix::bench::info(kName, load.figure[0] == '5' ? "500 files of 4 KiB" : "one 256 MiB file", times);
    all_met = tandemix::bench::figure(kName, load.figure, ratio, "", load.limit) && all_met;
  }
  return all_met ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  tandemix::bench::take_no_arguments(argc, kName);
  if (const char* home = std::getenv(kSessionMark)) return measure(std::string(home) + "/data");
  const std::string made = tandemix::bench::make_own_folder("tx-bench-webdav-upload");
  return tandemix::bench::rerun_in_keyring_session(kName, kSessionMark, made);
}
