// Deleting through a mounted network file system and on a server, against the standard tools:
// `rm -rf` through an sshfs mount (a private sshd on 127.0.0.1, key login, sftp-server) against
// delete_tree_with_retry and delete_nfs_tree on identical trees of 20,000 files, "wide" (40
// folders of 500) and "bushy" (4,000 folders of 5, three levels); and delete_remote_drive_paths
// against `rclone purge` on a WebDAV drive served by `rclone serve webdav`. Three rounds, the
// side that goes first changing from round to round, medians; prints times, ratios and the
// worker threads one run of the NFS engine started. Targets: the tree engine <= 1.0x rm -rf,
// the NFS engine <= 1.5x (removals in one folder cannot overlap here), the server deletion
// <= 1.2x rclone purge. Exits 1 when one is missed, 2 on a failure.
//
// Usage: bench_network_delete   (no arguments; needs root for its mounts, which it makes in a
// private mount namespace of its own; everything goes to a new folder under $TMPDIR, default
// /var/tmp, which is removed afterwards)

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "webdav_drive.h"
#include "remote/mount_registry.h"
#include "remote/rclone_env.h"
#include "remote/rclone_paths.h"
#include "remote/rclone_run.h"
#include "volumes/delete_nfs.h"
#include "volumes/delete_tree.h"
#include "volumes/remote_delete.h"
#include "../tests/support/drive_record.h"
#include "../tests/support/loopback_servers.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using tandemix::bench::median;
using tandemix::bench::time_tool;
namespace remote = tandemix::remote;
namespace volumes = tandemix::volumes;

constexpr const char* kNamespaceMark = "TANDEMIX_BENCH_NETWORK_DELETE_NAMESPACE";
constexpr int kRounds = 3;

int fail(const std::string& why) {
  std::fprintf(stderr, "bench_network_delete: %s\n", why.c_str());
  return 2;
}

bool run_quietly(const std::string& program, std::vector<std::string> args) {
  return tandemix::test_support::run_quietly(program, std::move(args));
}

void make_file(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd >= 0) {
    (void)!write(fd, "x", 1);
    close(fd);
  }
}

// 20,000 files: 40 folders of 500, or 20 x 20 x 10 folders of 5.
void make_tree(const std::string& top, bool bushy) {
  fs::create_directories(top);
  if (!bushy) {
    for (int d = 0; d < 40; ++d) {
      const std::string folder = top + "/d" + std::to_string(d);
      fs::create_directory(folder);
      for (int f = 0; f < 500; ++f) make_file(folder + "/f" + std::to_string(f));
    }
    return;
  }
  for (int a = 0; a < 20; ++a) {
    for (int b = 0; b < 20; ++b) {
      for (int c = 0; c < 10; ++c) {
        const std::string folder = top + "/a" + std::to_string(a) + "/b" + std::to_string(b) + "/c" + std::to_string(c);
        fs::create_directories(folder);
        for (int f = 0; f < 5; ++f) make_file(folder + "/f" + std::to_string(f));
      }
    }
  }
}

double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct EngineRun {
  double secs = 0;
  std::uint64_t workers = 0;
  bool ok = false;
};

template <class Engine>
EngineRun run_engine(const std::string& path, Engine engine) {
  std::uint64_t reported = 0;
  volumes::DeleteEvents events{[&](const tandemix::JobProgress&) { ++reported; }, [](const std::string&) {}};
  volumes::DeleteProgress progress(events, "bench", tandemix::CancelFlag());
  const auto start = Clock::now();
  const tandemix::Status done = engine(path, progress);
  return {seconds(start), progress.workers_started, done.ok() && !fs::exists(path)};
}

// A private sshd serving `served` by sftp-server to a key login; sshfs mounts it at `mount`.
struct SshfsMount {
  tandemix::test_support::BackgroundServer sshd;
  std::string mount;
  ~SshfsMount() {
    if (!mount.empty()) run_quietly("/bin/fusermount3", {"-u", "-z", mount});
  }
};

std::string start_sshfs(const std::string& dir, const std::string& mount, SshfsMount& out) {
  using namespace tandemix::test_support;
  const std::string host_key = make_ssh_key(dir + "/host_ed25519", "ed25519");
  const std::string client_key = make_ssh_key(dir + "/client_ed25519", "ed25519");
  fs::copy_file(client_key + ".pub", dir + "/authorized_keys", fs::copy_options::overwrite_existing);
  const int port = free_tcp_port();
  ::mkdir("/run/sshd", 0755);
  std::ofstream(dir + "/sshd_config") << "Port " << port << "\nListenAddress 127.0.0.1\nPidFile none\nUsePAM no\n"
                                      << "HostKey " << host_key << "\nAuthorizedKeysFile " << dir
                                      << "/authorized_keys\nStrictModes no\nPermitRootLogin prohibit-password\n"
                                      << "PasswordAuthentication no\nSubsystem sftp /usr/lib/openssh/sftp-server\n";
  tandemix::ChildRequest request;
  request.program = "/usr/sbin/sshd";
  request.args = {"-D", "-e", "-r", "-f", dir + "/sshd_config"};
  out.sshd = BackgroundServer(std::move(request), port, dir + "/sshd.log");
  if (!out.sshd.ok()) return "sshd does not answer: " + out.sshd.log();
  // The host key is known beforehand: the mount checks it like any other.
  std::ifstream pub(host_key + ".pub");
  std::string key_line;
  std::getline(pub, key_line);
  std::ofstream(dir + "/known_hosts") << "[127.0.0.1]:" << port << " " << key_line << "\n";
  fs::create_directories(mount);
  if (!run_quietly("/usr/bin/sshfs", {"root@127.0.0.1:" + dir + "/served", mount, "-p", std::to_string(port), "-o",
                                      "IdentityFile=" + client_key + ",UserKnownHostsFile=" + dir +
                                          "/known_hosts,StrictHostKeyChecking=yes,BatchMode=yes"})) {
    return "sshfs cannot mount the server";
  }
  out.mount = mount;
  return "";
}

int measure(const std::string& dir) {
  const std::string served = dir + "/served";
  const std::string mount = dir + "/mnt";
  fs::create_directories(served);
  SshfsMount sshfs;
  if (std::string why = start_sshfs(dir, mount, sshfs); !why.empty()) return fail(why);
  bool all_met = true;
  for (const bool bushy : {false, true}) {
    const char* shape = bushy ? "bushy" : "wide";
    std::vector<double> rm, tree, nfs;
    std::uint64_t workers = 0;
    for (int round = 0; round < kRounds; ++round) {
      for (const char* name : {"rm", "tree", "nfs"}) make_tree(served + "/" + name, bushy);
      EngineRun t, n;
      const std::function<void()> sides[] = {
          [&] { rm.push_back(time_tool("/bin/rm", {"-rf", mount + "/rm"})); },
          [&] { t = run_engine(mount + "/tree", volumes::delete_tree_with_retry); },
          [&] { n = run_engine(mount + "/nfs", volumes::delete_nfs_tree); },
      };
      // Each side goes first in one round, so none always meets the server's caches as another left them.
      for (int i = 0; i < 3; ++i) sides[(round + i) % 3]();
      if (!t.ok || !n.ok || fs::exists(served + "/rm")) return fail(std::string("a ") + shape + " tree was not removed");
      tree.push_back(t.secs);
      nfs.push_back(n.secs);
      workers = n.workers;
    }
    const double tree_ratio = median(tree) / median(rm), nfs_ratio = median(nfs) / median(rm);
    const bool tree_met = tree_ratio <= 1.0, nfs_met = nfs_ratio <= 1.5;
    all_met = all_met && tree_met && nfs_met;
    std::printf("network_delete: %s tree of 20000 files through sshfs: rm -rf %.3f s, delete_tree_with_retry %.3f s, "
                "ratio %.2f target <= 1.0  %s\n",
                shape, median(rm), median(tree), tree_ratio, tree_met ? "met" : "missed");
    std::printf("network_delete: %s tree of 20000 files through sshfs: rm -rf %.3f s, delete_nfs_tree %.3f s "
                "(%llu worker threads per run), ratio %.2f target <= 1.5  %s\n",
                shape, median(rm), median(nfs), static_cast<unsigned long long>(workers), nfs_ratio,
                nfs_met ? "met" : "missed");
  }

  // The same wide tree deleted on a WebDAV server, past the drive.
  if (!tandemix::bench::use_data_and_certificate_in(dir)) return fail("openssl cannot make a certificate");
  const std::string dav = dir + "/dav";
  // The trees are made on the server's disk between rounds, so the server must see them at once.
  const tandemix::bench::WebdavDrive webdav =
      tandemix::bench::serve_webdav_drive(dav, dir, tandemix::test_support::DiskChanges::ShowAtOnce);
  if (!webdav.server.ok()) return fail("rclone serve webdav does not answer: " + webdav.server.log());
  const remote::RemoteSpec& spec = webdav.spec;
  const std::string& rclone = webdav.rclone;
  const std::string& obscured = webdav.obscured;
  // A registered drive folder whose "folder" entry stands for the served one; nothing is mounted.
  const std::string drive = dir + "/drive";
  fs::create_directories(drive + "/ours");
  tandemix::test_support::register_drive_record(drive, spec, obscured);
  const auto env = remote::build_remote_rclone_env(spec, obscured);
  std::vector<double> purge, ours;
  for (int round = 0; round < kRounds; ++round) {
    make_tree(dav + "/theirs", false);
    make_tree(dav + "/ours", false);
    tandemix::ChildRequest theirs = remote::rclone_request(
        rclone, {"purge", "--checkers", "32", "--contimeout", "15s", "--timeout", "2m", "--retries", "3",
                 remote::remote_rclone_root(spec) + "theirs"},
        env);
    std::optional<std::string> error;
    tandemix::bench::run_in_turn(
        round, [&] { purge.push_back(time_tool(theirs.program, theirs.args, theirs.env)); },
        [&] {
          volumes::DeleteEvents events{[](const tandemix::JobProgress&) {}, [](const std::string&) {}};
          volumes::DeleteProgress progress(events, "bench", tandemix::CancelFlag());
          const auto start = Clock::now();
          error = volumes::delete_remote_drive_paths(spec, drive, {drive + "/ours"}, progress);
          ours.push_back(seconds(start));
        });
    if (error) return fail("delete_remote_drive_paths: " + *error);
    if (fs::exists(dav + "/ours") || fs::exists(dav + "/theirs")) return fail("a served tree was not removed");
  }
  const double ratio = median(ours) / median(purge);
  const bool met = ratio <= 1.2;
  all_met = all_met && met;
  std::printf("network_delete: wide tree of 20000 files on a WebDAV server: rclone purge %.3f s, "
              "delete_remote_drive_paths %.3f s, ratio %.2f target <= 1.2  %s\n",
              median(purge), median(ours), ratio, met ? "met" : "missed");
  return all_met ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  return tandemix::bench::mounting_bench_main(argc, "bench_network_delete", kNamespaceMark, "tx-bench-network-delete", measure);
}
