#pragma once
// Test helper: vsftpd with TLS on 127.0.0.1 for one scope, explicit (AUTH TLS on the control
// port) or implicit (TLS from the first byte), from a private configuration: a throwaway
// certificate (make_tls_certificate), one virtual login checked against a password file of the
// test's, passive ports on loopback. vsftpd checks logins only through PAM and the service file
// named in its configuration, so it runs in a mount namespace of its own where that file is the
// test's. Needs root. Clients trust the certificate through SSL_CERT_FILE=<tls_dir>/cert.pem
// (rclone's FTP client reads the system's trust store, not --ca-cert). Include as
// "../../tests/support/ftps_server.h".
//
//   TempFolder dir;
//   ASSERT_TRUE(make_tls_certificate(dir.path()));
//   BackgroundServer ftps = serve_vsftpd(dir / "vsftpd", dir / "files", "ann", "pw", dir.path(), FtpsMode::Explicit);
//   ASSERT_TRUE(ftps.ok()) << ftps.log();

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "loopback_servers.h"

namespace tandemix::test_support {

enum class FtpsMode { Explicit, Implicit };

// A crypt(3) hash of `pass` as pam_pwdfile reads it; empty when openssl fails.
inline std::string password_hash(const std::string& pass) {
  ChildRequest request;
  request.program = "/usr/bin/openssl";
  request.args = {"passwd", "-6", "-stdin"};
  request.input = pass + "\n";
  auto outcome = run_child(std::move(request));
  if (!outcome || !outcome.value().succeeded()) return "";
  std::string hash = outcome.value().out;
  while (!hash.empty() && (hash.back() == '\n' || hash.back() == '\r')) hash.pop_back();
  return hash;
}

// vsftpd serving `root` (the login lands there, and sees nothing above it) to `user` / `pass`.
inline BackgroundServer serve_vsftpd(const std::string& dir, const std::string& root, const std::string& user,
                                     const std::string& pass, const std::string& tls_dir, FtpsMode mode,
                                     int port = free_tcp_port()) {
  const auto begun = std::chrono::steady_clock::now();
  std::filesystem::create_directories(dir + "/empty");
  ::chmod((dir + "/empty").c_str(), 0755);
  std::filesystem::create_directories(root);
  const std::string hash = password_hash(pass);
  if (hash.empty()) return BackgroundServer();
  std::ofstream(dir + "/logins") << user << ":" << hash << "\n";
  std::ofstream(dir + "/pam") << "auth required pam_pwdfile.so pwdfile=" << dir << "/logins\n"
                              << "account required pam_permit.so\n"
                              << "session required pam_permit.so\n";
  // Passive ports next to the control port's; free a moment ago as it was.
  const int passive = free_tcp_port();
  const std::string conf = dir + "/vsftpd.conf";
  std::ofstream(conf) << "listen=YES\nlisten_address=127.0.0.1\nlisten_port=" << port << "\n"
                      << "background=NO\nanonymous_enable=NO\nlocal_enable=YES\nwrite_enable=YES\n"
                      << "guest_enable=YES\nguest_username=root\nvirtual_use_local_privs=YES\n"
                      << "local_root=" << root << "\nchroot_local_user=YES\nallow_writeable_chroot=YES\n"
                      << "pam_service_name=vsftpd\nsecure_chroot_dir=" << dir << "/empty\nseccomp_sandbox=NO\n"
                      << "pasv_enable=YES\npasv_address=127.0.0.1\npasv_min_port=" << passive
                      << "\npasv_max_port=" << passive + 20 << "\n"
                      << "ssl_enable=YES\nimplicit_ssl=" << (mode == FtpsMode::Implicit ? "YES" : "NO") << "\n"
                      << "force_local_logins_ssl=YES\nforce_local_data_ssl=YES\nssl_request_cert=NO\n"
                      << "rsa_cert_file=" << tls_dir << "/cert.pem\nrsa_private_key_file=" << tls_dir << "/key.pem\n"
                      << "xferlog_enable=YES\nlog_ftp_protocol=YES\nvsftpd_log_file=" << dir << "/vsftpd.log\n";
  ChildRequest request;
  request.program = "/usr/bin/unshare";
  request.args = {"--mount", "--propagation", "private", "/bin/sh", "-c",
                  "mount --bind \"$1\" /etc/pam.d/vsftpd && exec /usr/sbin/vsftpd \"$2\"", "sh", dir + "/pam", conf};
  request.own_process_group = true;  // its session processes end with it
  BackgroundServer server(std::move(request), port, dir + "/vsftpd.out");
  print_start_time(mode == FtpsMode::Implicit ? "vsftpd (implicit TLS)" : "vsftpd (explicit TLS)", server, begun);
  return server;
}

}  // namespace tandemix::test_support
