#pragma once
// Test helper: Samba's smbd on 127.0.0.1 for one scope, from a private configuration in a folder
// of the test's: its state, locks and password database there, one share, no NetBIOS, no
// printers, and an unprivileged port. Needs root (smbd runs the sessions as the account's Unix
// user). Include as "../../tests/support/smb_server.h".
//
//   TempFolder dir;
//   BackgroundServer smb = serve_smbd(dir / "samba", "Share", dir / "share", "ann", "pw");
//   ASSERT_TRUE(smb.ok()) << smb.log();
//   ... smb://127.0.0.1:<smb.port()>/Share as ann ...

#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "loopback_servers.h"

namespace tandemix::test_support {

// Samba's account for `user` with `pass`: a login of its own needs a Unix account of that name,
// so the client's name is mapped onto the account this test runs as.
inline bool add_samba_login(const std::string& conf, const std::string& dir, const std::string& user,
                            const std::string& pass) {
  const passwd* self = ::getpwuid(::geteuid());
  if (!self) return false;
  std::ofstream(dir + "/users.map") << self->pw_name << " = " << user << "\n";
  ChildRequest request;
  request.program = "/usr/bin/smbpasswd";
  request.args = {"-c", conf, "-s", "-a", self->pw_name};
  request.input = pass + "\n" + pass + "\n";
  auto outcome = run_child(std::move(request));
  return outcome && outcome.value().succeeded();
}

// smbd serving `share_path` as `share_name` to `user` / `pass`; its state in `dir`.
inline BackgroundServer serve_smbd(const std::string& dir, const std::string& share_name,
                                   const std::string& share_path, const std::string& user, const std::string& pass,
                                   int port = free_tcp_port()) {
  const auto begun = std::chrono::steady_clock::now();
  for (const char* sub : {"private", "lock", "state", "cache", "pid", "ncalrpc"}) {
    std::filesystem::create_directories(dir + "/" + sub);
  }
  std::filesystem::create_directories(share_path);
  const std::string conf = dir + "/smb.conf";
  std::ofstream(conf) << "[global]\n"
                      << "server role = standalone server\n"
                      << "interfaces = 127.0.0.1\n"
                      << "bind interfaces only = yes\n"
                      << "smb ports = " << port << "\n"
                      << "disable netbios = yes\n"
                      << "private dir = " << dir << "/private\n"
                      << "lock directory = " << dir << "/lock\n"
                      << "state directory = " << dir << "/state\n"
                      << "cache directory = " << dir << "/cache\n"
                      << "pid directory = " << dir << "/pid\n"
                      << "ncalrpc dir = " << dir << "/ncalrpc\n"
                      << "passdb backend = tdbsam:" << dir << "/private/passdb.tdb\n"
                      << "username map = " << dir << "/users.map\n"
                      << "map to guest = never\n"
                      << "load printers = no\n"
                      << "printcap name = /dev/null\n"
                      << "disable spoolss = yes\n"
                      << "log file = " << dir << "/smbd.log\n"
                      << "[" << share_name << "]\n"
                      << "path = " << share_path << "\n"
                      << "read only = no\n";
  if (!add_samba_login(conf, dir, user, pass)) return BackgroundServer();
  ChildRequest request;
  request.program = "/usr/sbin/smbd";
  request.args = {"-s", conf, "--foreground", "--no-process-group", "--debug-stdout", "-d", "1"};
  request.own_process_group = true;  // its session processes end with it
  BackgroundServer server(std::move(request), port, dir + "/smbd.out");
  print_start_time("smbd", server, begun);
  return server;
}

}  // namespace tandemix::test_support
