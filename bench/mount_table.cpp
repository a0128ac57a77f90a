// The mount table's two everyday answers with 2,000 mounts, through the command dispatcher as the
// page asks them: `path_is_network` of a deep path against `findmnt -n -o FSTYPE -T` of it, and
// `list_volumes` (300 of the mounts in /media/<user>) against `findmnt -rn -o TARGET,FSTYPE`.
// 200 alternating calls each; prints the medians and their ratios (targets <= 1.0). Exits 1 when
// a target is missed, 2 on a failure.
//
// Usage: bench_mount_table   (no arguments; needs root for its mounts, which it makes in a private
// mount namespace of its own over an empty /media; its folders go to a new folder under $TMPDIR,
// default /var/tmp, which is removed afterwards)

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/dispatch_test_util.h"
#include "shell/dispatcher.h"
#include "volumes/volume_roots.h"

namespace {

namespace fs = std::filesystem;
using tandemix::bench::Clock;
using tandemix::bench::median;
using tandemix::bench::seconds_since;
using tandemix::bench::time_tool;

constexpr const char* kName = "bench_mount_table";
constexpr const char* kNamespaceMark = "TANDEMIX_BENCH_MOUNT_TABLE_NAMESPACE";
constexpr int kMounts = 2000;
constexpr int kVolumes = 300;
constexpr int kRounds = 200;

int fail(const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", kName, why.c_str());
  return 2;
}

bool mount_tmpfs(const std::string& path) {
  ::mkdir(path.c_str(), 0755);
  return ::mount("none", path.c_str(), "tmpfs", 0, "size=64k") == 0;
}

// One command through the dispatcher, to its answer; seconds it took, or < 0 when it failed.
double time_command(const std::string& name, nlohmann::json payload) {
  static tandemix::testing_support::FakeApp app;
  static tandemix::ManagedState state;
  auto call = tandemix::testing_support::make_call(name, std::move(payload), &app, &state);
  const auto start = Clock::now();
  if (!tandemix::dispatch_command(call.invocation)) return -1;
  const auto answer = call.resolver->wait();
  const double secs = seconds_since(start);
  return answer && answer->ok ? secs : -1;
}

int measure(const std::string& folder) {
  const auto user = tandemix::volumes::volume_user_name();
  if (!user) return fail("no user name in the password database");
  if (!mount_tmpfs("/media") || ::mkdir(("/media/" + *user).c_str(), 0755) != 0) return fail("cannot hide /media");
  std::vector<std::string> points;
  for (int i = 0; i < kMounts; ++i) {
    const std::string point = i < kVolumes ? "/media/" + *user + "/v" + std::to_string(i)
                                           : folder + "/m" + std::to_string(i);
    if (!mount_tmpfs(point)) return fail("cannot mount a tmpfs on " + point);
    points.push_back(point);
  }
  const std::string deep = points.back() + "/a/b/c/d/e/f/g/h";
  fs::create_directories(deep);

  std::vector<double> ours_path, theirs_path, ours_list, theirs_list;
  for (int round = 0; round < kRounds; ++round) {
    const double path = time_command("path_is_network", {{"path", deep}});
    const double list = time_command("list_volumes", nlohmann::json::object());
    if (path < 0 || list < 0) return fail("a command failed");
    ours_path.push_back(path);
    ours_list.push_back(list);
    theirs_path.push_back(time_tool("/usr/bin/findmnt", {"-n", "-o", "FSTYPE", "-T", deep}));
    theirs_list.push_back(time_tool("/usr/bin/findmnt", {"-rn", "-o", "TARGET,FSTYPE"}));
  }
  for (auto it = points.rbegin(); it != points.rend(); ++it) ::umount2(it->c_str(), MNT_DETACH);

  std::printf("%s: %d mounts, %d of them volumes; medians of %d calls: path_is_network %.3f ms, findmnt -T %.3f ms; "
              "list_volumes %.3f ms, findmnt -rn %.3f ms\n",
              kName, kMounts, kVolumes, kRounds, median(ours_path) * 1e3, median(theirs_path) * 1e3,
              median(ours_list) * 1e3, median(theirs_list) * 1e3);
  const bool path_met = tandemix::bench::figure(kName, "path_is_network / findmnt -T", median(ours_path) / median(theirs_path), "", 1.0);
  const bool list_met = tandemix::bench::figure(kName, "list_volumes / findmnt -rn", median(ours_list) / median(theirs_list), "", 1.0);
  return path_met && list_met ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  tandemix::bench::take_no_arguments(argc, kName);
  if (!std::getenv(kNamespaceMark)) {
    if (geteuid() != 0) return fail("needs root to mount in a private mount namespace");
    return tandemix::bench::rerun_in_private_mount_namespace(kName, kNamespaceMark);
  }
  const std::string folder = tandemix::bench::make_own_folder("tx-bench-mount-table");
  return measure(folder);
}
