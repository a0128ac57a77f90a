#pragma once
// Test helper: a real NFS server on 127.0.0.1 — nfs-ganesha with its VFS back end, NFS 3 and 4
// over TCP, with rpcbind beside it (NFS 3 clients such as GVfs's find the mount service through
// it) — exporting a folder from a private configuration, for the life of the object. Include as
// "../../tests/support/nfs_server.h".
//
// rpcbind takes port 111 and /run/rpcbind*, ganesha port 2049: neither may be taken from this
// machine, so the server starts only in a network namespace of its own (nothing but "lo") and a
// private mount namespace, as TX_RERUN_IN_GVFS_SESSION_WITH_OWN_NETWORK gives a test:
//
//   TEST(Suite, Name) {
//     TX_RERUN_IN_GVFS_SESSION_WITH_OWN_NETWORK();
//     TempFolder dir;
//     NfsServer nfs(dir.path());
//     ASSERT_TRUE(nfs.ok()) << nfs.log();
//     ... nfs://127.0.0.1 + nfs.export_path() ... its files in nfs.export_path() ...
//   }
//
// The export squashes nobody (root stays root); it needs a folder on a file system with file
// handles (ext4, not tmpfs).

#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "loopback_servers.h"
#include "rerun_test.h"

namespace tandemix::test_support {

inline constexpr int kNfsPort = 2049;
inline constexpr int kRpcbindPort = 111;

// True when this process's network namespace holds no interface but "lo" (asked of the kernel:
// /sys shows the namespace it was mounted in).
inline bool in_loopback_only_network() {
  struct if_nameindex* names = if_nameindex();
  if (!names) return false;
  int count = 0;
  bool only_lo = true;
  for (struct if_nameindex* n = names; n->if_index != 0; ++n, ++count) only_lo = only_lo && std::strcmp(n->if_name, "lo") == 0;
  if_freenameindex(names);
  return only_lo && count == 1;
}

class NfsServer {
 public:
  // `dir`: an empty folder of the test's own; the export is dir/export.
  explicit NfsServer(const std::string& dir) : dir_(dir) {
    if (!in_loopback_only_network() || !in_private_mount_namespace()) {
      why_ = "the NFS server runs only in a network and mount namespace of its own";
      return;
    }
    if (!bring_loopback_up()) {
      why_ = "cannot bring lo up";
      return;
    }
    // rpcbind keeps its socket and state in /run: here a /run of this namespace only.
    if (::mount("tmpfs", "/run", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0) {
      why_ = "cannot mount a private /run";
      return;
    }
    ::mkdir("/run/rpcbind", 0755);
    std::filesystem::create_directories(export_path());
    std::filesystem::create_directories(dir_ + "/recovery");
    write_configuration();

    ChildRequest rpcbind;
    rpcbind.program = "/usr/sbin/rpcbind";
    rpcbind.args = {"-f", "-w"};
    rpcbind_ = BackgroundServer(std::move(rpcbind), kRpcbindPort, dir_ + "/rpcbind.log");
    if (!rpcbind_.ok()) {
      why_ = "rpcbind did not start: " + rpcbind_.log();
      return;
    }
    ChildRequest ganesha;
    ganesha.program = "/usr/bin/ganesha.nfsd";
    ganesha.args = {"-F", "-f", dir_ + "/ganesha.conf", "-L", log_path(), "-p", dir_ + "/ganesha.pid", "-N",
                    "NIV_EVENT"};
    ganesha_ = BackgroundServer(std::move(ganesha), kNfsPort, dir_ + "/ganesha.out");
    // It listens before it has registered with rpcbind; its log says when it serves.
    for (int i = 0; i < 300 && ganesha_.ok() && !serving(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ganesha_.ok() || !serving()) why_ = "nfs-ganesha did not start: " + ganesha_.log() + log();
  }
  NfsServer(const NfsServer&) = delete;
  NfsServer& operator=(const NfsServer&) = delete;
  // ganesha first: it unregisters from rpcbind as it ends.
  ~NfsServer() {
    ganesha_.stop();
    rpcbind_.stop();
  }

  bool ok() const { return why_.empty(); }
  // Why it did not start, with the servers' output.
  const std::string& why() const { return why_; }
  // The exported folder, also the path clients mount ("nfs://127.0.0.1" + export_path()).
  std::string export_path() const { return dir_ + "/export"; }
  std::string log() const {
    std::ifstream in(log_path());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::string log_path() const { return dir_ + "/ganesha.log"; }
  bool serving() const { return log().find("NFS SERVER INITIALIZED") != std::string::npos; }

  static bool bring_loopback_up() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    struct ifreq request {};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP;
    up = up && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    ::close(fd);
    return up;
  }

  // NFS 3 and 4 over TCP only, no lock or quota service (GVfs uses neither), no grace period
  // (nothing to recover on a fresh start), no Kerberos.
  void write_configuration() const {
    const std::string text = std::string("NFS_CORE_PARAM {\n") +
                             "  Protocols = 3, 4;\n"
                             "  Enable_NLM = false;\n"
                             "  Enable_RQUOTA = false;\n"
                             "}\n"
                             "NFS_KRB5 { Active_krb5 = false; }\n"
                             "NFSV4 {\n"
                             "  Graceless = true;\n"
                             "  RecoveryBackend = fs;\n"
                             "  RecoveryRoot = \"" + dir_ + "/recovery\";\n"
                             "}\n"
                             "EXPORT {\n"
                             "  Export_Id = 1;\n"
                             "  Path = \"" + export_path() + "\";\n"
                             "  Pseudo = \"" + export_path() + "\";\n"
                             "  Access_Type = RW;\n"
                             "  Squash = No_Root_Squash;\n"
                             "  Protocols = 3, 4;\n"
                             "  Transports = TCP;\n"
                             "  SecType = sys;\n"
                             "  FSAL { Name = VFS; }\n"
                             "}\n";
    std::ofstream(dir_ + "/ganesha.conf") << text;
  }

  std::string dir_;
  std::string why_;
  BackgroundServer rpcbind_;
  BackgroundServer ganesha_;
};

}  // namespace tandemix::test_support
