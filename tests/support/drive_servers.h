#pragma once
// Test helper: the real server behind a drive of each protocol that needs one of the system's
// daemons (SMB: smbd; FTPS: vsftpd), on 127.0.0.1 for one scope, serving the folder `dir`/files
// to one login, with the spec that reaches it. Include as "../../tests/support/drive_servers.h".
//
//   TempFolder dir;
//   DriveServer server(remote::RemoteProtocol::Smb, dir.path(), "ann", "pw");
//   ASSERT_TRUE(server.ok()) << server.log();
//   ... mount_remote(server.spec(), "pw", false) shows dir/files ...

#include <unistd.h>

#include <string>

#include "ftps_server.h"
#include "remote/remote_spec.h"
#include "scoped_env.h"
#include "smb_server.h"

namespace tandemix::test_support {

class DriveServer {
 public:
  static constexpr const char* kShare = "Share";

  // SMB, FTPS explicit or FTPS implicit. FTPS clients trust the server's throwaway certificate
  // through SSL_CERT_FILE while this object lives.
  DriveServer(remote::RemoteProtocol protocol, const std::string& dir, const std::string& user, const std::string& pass)
      : protocol_(protocol), files_(dir + "/files"), user_(user) {
    if (protocol == remote::RemoteProtocol::Smb) {
      server_ = serve_smbd(dir + "/samba", kShare, files_, user, pass);
      return;
    }
    if (!make_tls_certificate(dir)) return;
    trust_.emplace("SSL_CERT_FILE", dir + "/cert.pem");
    server_ = serve_vsftpd(dir + "/vsftpd", files_, user, pass, dir,
                           protocol == remote::RemoteProtocol::FtpsImplicit ? FtpsMode::Implicit : FtpsMode::Explicit);
  }

  bool ok() const { return server_.ok(); }
  int port() const { return server_.port(); }
  std::string log() const { return server_.log(); }
  void stop() { server_.stop(); }
  // Where the drive's files lie on this machine.
  const std::string& files() const { return files_; }
  // The drive's spec: SMB names the share.
  remote::RemoteSpec spec() const {
    remote::RemoteSpec s;
    s.protocol = protocol_;
    s.host = "127.0.0.1";
    s.port = static_cast<std::uint16_t>(port());
    s.username = user_;
    if (protocol_ == remote::RemoteProtocol::Smb) s.path = kShare;
    return s;
  }

 private:
  remote::RemoteProtocol protocol_;
  std::string files_;
  std::string user_;
  std::optional<ScopedEnv> trust_;
  BackgroundServer server_;
};

// The reason a test of these servers cannot run here, or "" when it can.
inline std::string drive_servers_unavailable() {
  return ::geteuid() == 0 ? "" : "needs root to run smbd and vsftpd";
}

}  // namespace tandemix::test_support
