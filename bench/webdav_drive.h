#pragma once
// What the drive benchmarks share: a WebDAV server over TLS on 127.0.0.1 and the spec and login
// the program holds for a drive on it.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/random_text.h"
#include "remote/rclone_env.h"
#include "remote/rclone_run.h"
#include "remote/remote_spec.h"
#include "../tests/support/loopback_servers.h"

namespace tandemix::bench {

struct WebdavDrive {
  test_support::BackgroundServer server;  // ok() false when it never answered; its log says why
  remote::RemoteSpec spec;                // WebDAV on the server's port, user "bench"
  std::string password;                   // a new random one
  std::string obscured;                   // the password as rclone takes it
  std::string rclone;                     // the rclone program the drive runs
};

// Puts the program's data (XDG_DATA_HOME) under `dir`/data and makes the certificate rclone trusts
// (RCLONE_CA_CERT) in `dir`; false when openssl cannot make it.
inline bool use_data_and_certificate_in(const std::string& dir) {
  setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
  setenv("RCLONE_CA_CERT", (dir + "/cert.pem").c_str(), 1);
  return test_support::make_tls_certificate(dir);
}

// Serves `served` over TLS with the certificate in `tls_dir` (see use_data_and_certificate_in).
inline WebdavDrive serve_webdav_drive(const std::string& served, const std::string& tls_dir,
                                      test_support::DiskChanges changes) {
  WebdavDrive drive;
  drive.password = random_hex(12);
  drive.server = test_support::serve_rclone_webdav(served, "bench", drive.password, tls_dir, changes);
  if (!drive.server.ok()) return drive;
  drive.spec.protocol = remote::RemoteProtocol::Webdav;
  drive.spec.host = "127.0.0.1";
  drive.spec.port = static_cast<std::uint16_t>(drive.server.port());
  drive.spec.username = "bench";
  drive.rclone = remote::find_rclone_binary().value();
  drive.obscured = remote::obscure_password(drive.rclone, drive.password).value();
  return drive;
}

}  // namespace tandemix::bench
