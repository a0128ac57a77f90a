// Deleting on an NFS export mounted through GVfs's client, as the program mounts one without
// root: `rm -rf` through the mount against the network delete (which takes its NFS engine there)
// on identical trees, a copy of header folders of the build's own packages (about 1,700 files
// and folders). The server is nfs-ganesha on 127.0.0.1. Three rounds, the side that goes first
// changing from round to round, medians. Target: the network delete <= 1.5x rm -rf, as for the
// NFS engine in bench_network_delete. Exits 1 when it is missed, 2 on a failure.
//
// Usage: bench_nfs_delete   (no arguments; needs root: it runs itself again in a network, mount
// and D-Bus session of its own, where the server may take its fixed ports; everything goes to a
// new folder under $TMPDIR, default /var/tmp, which is removed afterwards)

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "volumes/delete_plan.h"
#include "../tests/support/gvfs_session.h"
#include "../tests/support/nfs_server.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using tandemix::bench::median;
namespace volumes = tandemix::volumes;
namespace test_support = tandemix::test_support;

constexpr const char* kBench = "bench_nfs_delete";
constexpr const char* kFolderMark = "TANDEMIX_BENCH_NFS_DELETE_FOLDER";
constexpr int kRounds = 3;
// No links among them: `rm -rf` cannot remove one through GVfs's FUSE folder, which shows it as
// what it points to.
const char* const kSourceFolders[] = {"linux", "gtk-3.0", "glib-2.0", "webkitgtk-4.1"};

int fail(const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", kBench, why.c_str());
  return 2;
}

double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::size_t entries_below(const std::string& top) {
  std::size_t n = 0;
  for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) ++n;
  return n;
}

// The share's folder below GVfs's FUSE folder; empty when none is there.
std::string nfs_share_folder() {
  const std::string gvfs = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/gvfs";
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(gvfs, ec)) {
    if (entry.path().filename().string().rfind("nfs:", 0) == 0) return entry.path().string();
  }
  return "";
}

int measure(const std::string& dir) {
  // Every round's trees are made on the server's disk before the server starts, so that no
  // cache of the server's has seen their folders without them.
  const std::string server_dir = dir + "/nfs";
  const std::string exported = server_dir + "/export";
  for (int round = 0; round < kRounds; ++round) {
    for (const char* side : {"rm", "ours"}) {
      const std::string tree = exported + "/r" + std::to_string(round) + "-" + side;
      fs::create_directories(tree);
      for (const char* name : kSourceFolders) {
        fs::copy(std::string("/usr/include/") + name, tree + "/" + name,
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
      }
    }
  }
  const std::size_t entries = entries_below(exported + "/r0-rm");

  const auto started = Clock::now();
  test_support::NfsServer nfs(server_dir);
  if (!nfs.ok()) return fail(nfs.why());
  std::printf("nfs_delete: nfs-ganesha started in %.1f s\n", seconds(started));
  if (std::string why = test_support::gio_mount({"nfs://127.0.0.1" + exported}); !why.empty()) {
    return fail("gio cannot mount the export: " + why);
  }
  const std::string share = nfs_share_folder();
  if (share.empty()) return fail("GVfs shows no folder for the mounted export");

  std::vector<double> rm, ours;
  std::optional<std::string> error;
  for (int round = 0; round < kRounds; ++round) {
    const std::string prefix = share + "/r" + std::to_string(round) + "-";
    tandemix::bench::run_in_turn(
        round, [&] { rm.push_back(tandemix::bench::time_tool("/bin/rm", {"-rf", prefix + "rm"})); },
        [&] {
          volumes::DeleteEvents events{[](const tandemix::JobProgress&) {}, [](const std::string&) {}};
          const auto start = Clock::now();
          error = volumes::delete_network_paths({"bench", {prefix + "ours"}}, events);
          ours.push_back(seconds(start));
        });
    if (error) return fail("delete_network_paths: " + *error);
  }
  test_support::gio_mount({"-u", share});
  for (int round = 0; round < kRounds; ++round) {
    for (const char* side : {"rm", "ours"}) {
      if (fs::exists(exported + "/r" + std::to_string(round) + "-" + side)) return fail("a tree was not removed");
    }
  }
  const double ratio = median(ours) / median(rm);
  const bool met = ratio <= 1.5;
  std::printf("nfs_delete: tree of %zu entries on an NFS export through GVfs: rm -rf %.3f s, delete_network_paths "
              "%.3f s, ratio %.2f target <= 1.5  %s\n",
              entries, median(rm), median(ours), ratio, met ? "met" : "missed");
  return met ? 0 : 1;
}

// Runs this program again where the server may take its fixed ports and GVfs mounts for this run
// only: a mount and network namespace (only "lo") and a D-Bus session of its own, with a fresh
// home and runtime folder below `dir`. Answers 0, 1 or 2 as measure does.
int rerun_in_own_session(const std::string& dir) {
  std::error_code ec;
  const std::string self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return fail("cannot find its own program");
  const std::string home = dir + "/home";
  fs::create_directories(home + "/run");
  fs::permissions(home + "/run", fs::perms::owner_all);
  tandemix::ChildRequest request;
  request.program = "/usr/bin/unshare";
  request.args = {"--mount", "--propagation", "private", "--net", "/usr/bin/dbus-run-session", "--", self};
  // HOME before the bus starts: the daemons it starts take the bus's environment.
  request.env = {{kFolderMark, dir},
                 {test_support::kParentMountNsVariable, test_support::mount_namespace_id()},
                 {"HOME", home},
                 {"XDG_DATA_HOME", home + "/.local/share"},
                 {"XDG_RUNTIME_DIR", home + "/run"},
                 {"DISPLAY", std::nullopt}};
  request.on_out_line = [](std::string_view line) { std::printf("%.*s\n", static_cast<int>(line.size()), line.data()); };
  request.on_err_line = [](std::string_view line) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  };
  auto outcome = tandemix::run_child(std::move(request));
  if (!outcome) return fail("cannot start unshare: " + outcome.error().text());
  return outcome.value().succeeded() ? 0 : outcome.value().code == 1 ? 1 : 2;
}

}  // namespace

int main(int argc, char**) {
  if (argc > 1) {
    std::fprintf(stderr, "usage: %s   (no arguments; its files go to a new folder under $TMPDIR)\n", kBench);
    return 2;
  }
  if (const char* folder = std::getenv(kFolderMark)) return measure(folder);
  if (geteuid() != 0) return fail("needs root for a network and mount namespace of its own");
  const char* tmp = std::getenv("TMPDIR");
  std::string made = std::string(tmp && *tmp ? tmp : "/var/tmp") + "/tx-bench-nfs-delete-XXXXXX";
  if (!mkdtemp(made.data())) return fail("cannot make a folder under $TMPDIR");
  const int status = rerun_in_own_session(made);
  std::error_code ignored;
  fs::remove_all(made, ignored);
  return status;
}
