#pragma once
// Test helpers: real servers on 127.0.0.1 for the tests of remote drives, each in the
// background for one scope and with its logins in the environment only. Include as
// "../../tests/support/loopback_servers.h".
//
//   TempFolder dir;
//   auto key = make_ssh_key(dir / "host_ed25519", "ed25519");
//   BackgroundServer sftp = serve_rclone_sftp(dir / "files", "ann", "pw", key);
//   ASSERT_TRUE(sftp.ok()) << sftp.log();
//   ... connect to 127.0.0.1:sftp.port() ...

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "platform/child_handle.h"
#include "platform/child_process.h"

namespace tandemix::test_support {

// A TCP port on 127.0.0.1 that was free a moment ago.
inline int free_tcp_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
    port = ntohs(addr.sin_port);
  }
  ::close(fd);
  return port;
}

// Whether 127.0.0.1:port accepts a connection.
inline bool port_accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// A listener on 127.0.0.1 that accepts and then either closes at once or says nothing.
class RawListener {
 public:
  explicit RawListener(bool close_at_once) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 8);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this, close_at_once] {
      while (!stop_) {
        const int client = ::accept(fd_, nullptr, nullptr);
        if (client < 0) return;
        if (close_at_once) ::close(client); else held_.push_back(client);
      }
    });
  }
  ~RawListener() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
    for (int c : held_) ::close(c);
  }
  std::uint16_t port() const { return static_cast<std::uint16_t>(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::vector<int> held_;
  std::thread thread_;
};

// A server process for the life of the object, its output in a log file; killed at the end.
class BackgroundServer {
 public:
  BackgroundServer() = default;
  // Starts the request with both streams in `log` and waits up to 15 s for the port to accept.
  BackgroundServer(ChildRequest request, int port, std::string log) : port_(port), log_(std::move(log)) {
    const int fd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    request.output_file = fd;
    auto started = ChildHandle::start(std::move(request));
    ::close(fd);
    if (!started) return;
    handle_ = std::make_unique<ChildHandle>(std::move(started.value()));
    for (int i = 0; i < 300 && !ok_; ++i) {
      if (handle_->poll()) return;  // ended early: its log says why
      ok_ = port_accepts(port_);
      if (!ok_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  // Starts the request like the constructor, for a server that picks its own port and names it
  // in its log after `marker` ("... listening on 127.0.0.1:"); waits up to 20 s for that line.
  static BackgroundServer announcing_port(ChildRequest request, std::string log, const std::string& marker) {
    BackgroundServer server;
    server.log_ = std::move(log);
    const int fd = ::open(server.log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    request.output_file = fd;
    auto started = ChildHandle::start(std::move(request));
    ::close(fd);
    if (!started) return server;
    server.handle_ = std::make_unique<ChildHandle>(std::move(started.value()));
    for (int i = 0; i < 400 && !server.ok_; ++i) {
      if (server.handle_->poll()) return server;
      const std::string text = server.log();
      const size_t at = text.find(marker);
      if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
        server.port_ = std::stoi(text.substr(at + marker.size()));
        server.ok_ = server.port_ > 0;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
    return server;
  }
  BackgroundServer(BackgroundServer&&) = default;
  // A server assigned over stops first: a child handle lets its process go when dropped.
  BackgroundServer& operator=(BackgroundServer&& other) noexcept {
    if (this != &other) {
      stop();
      handle_ = std::move(other.handle_);
      port_ = other.port_;
      log_ = std::move(other.log_);
      ok_ = std::exchange(other.ok_, false);
    }
    return *this;
  }
  ~BackgroundServer() { stop(); }

  bool ok() const { return ok_; }
  int port() const { return port_; }
  pid_t pid() const { return handle_ ? handle_->pid() : -1; }
  // Kills the server and waits for its end.
  void stop() {
    if (!handle_) return;
    handle_->kill();
    handle_->wait_for(std::chrono::seconds(5));
    handle_.reset();
    ok_ = false;
  }
  std::string log() const {
    std::ifstream in(log_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::unique_ptr<ChildHandle> handle_;
  int port_ = 0;
  std::string log_;
  bool ok_ = false;
};

// Says on standard error how long `name` took to start (or that it did not), from `begun`.
inline void print_start_time(const std::string& name, const BackgroundServer& server,
                             std::chrono::steady_clock::time_point begun) {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begun).count();
  if (server.ok()) {
    std::fprintf(stderr, "%s on 127.0.0.1:%d started in %lld ms\n", name.c_str(), server.port(),
                 static_cast<long long>(ms));
  } else {
    std::fprintf(stderr, "%s did not start within %lld ms\n", name.c_str(), static_cast<long long>(ms));
  }
}

inline bool run_quietly(const std::string& program, std::vector<std::string> args) {
  ChildRequest request;
  request.program = program;
  request.args = std::move(args);
  auto outcome = run_child(std::move(request));
  return outcome && outcome.value().succeeded();
}

// A throwaway SSH key without passphrase ("ed25519", "ecdsa"); answers the private key's path.
inline std::string make_ssh_key(const std::string& path, const std::string& type) {
  std::filesystem::remove(path);
  std::filesystem::remove(path + ".pub");
  run_quietly("/usr/bin/ssh-keygen", {"-q", "-t", type, "-N", "", "-C", "", "-f", path});
  return path;
}

// A self-signed certificate for 127.0.0.1 in `dir` (cert.pem, key.pem).
inline bool make_tls_certificate(const std::string& dir) {
  return run_quietly("/usr/bin/openssl",
                     {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                      "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", dir + "/key.pem", "-out",
                      dir + "/cert.pem"});
}

// Whether files a test makes on disk must show on the server at once. Without the folder cache
// every look-up of one file lists its whole folder again, which a folder of thousands of files
// cannot bear.
enum class DiskChanges { ShowAtOnce, Cached };

// rclone serving `root` under a login from the environment.
inline ChildRequest rclone_serve_request(const std::string& protocol, const std::string& root,
                                         const std::string& user, const std::string& pass, int port,
                                         std::vector<std::string> extra, DiskChanges changes) {
  ChildRequest request;
  request.program = "/usr/bin/rclone";
  request.args = {"serve", protocol, root, "--addr", "127.0.0.1:" + std::to_string(port)};
  if (changes == DiskChanges::ShowAtOnce) request.args.insert(request.args.end(), {"--dir-cache-time", "0s"});
  request.args.insert(request.args.end(), extra.begin(), extra.end());
  request.env = {{"RCLONE_USER", user}, {"RCLONE_PASS", pass}, {"RCLONE_CONFIG", ""}};
  return request;
}

inline BackgroundServer serve_rclone_sftp(const std::string& root, const std::string& user, const std::string& pass,
                                          const std::string& host_key, int port = free_tcp_port()) {
  std::filesystem::create_directories(root);
  return BackgroundServer(
      rclone_serve_request("sftp", root, user, pass, port, {"--key", host_key}, DiskChanges::ShowAtOnce), port,
      root + ".sftp.log");
}

// WebDAV over HTTPS with the certificate of make_tls_certificate(`tls_dir`); clients trust it
// through RCLONE_CA_CERT=<tls_dir>/cert.pem.
inline BackgroundServer serve_rclone_webdav(const std::string& root, const std::string& user, const std::string& pass,
                                            const std::string& tls_dir, DiskChanges changes = DiskChanges::ShowAtOnce,
                                            int port = free_tcp_port()) {
  std::filesystem::create_directories(root);
  return BackgroundServer(rclone_serve_request("webdav", root, user, pass, port,
                                               {"--cert", tls_dir + "/cert.pem", "--key", tls_dir + "/key.pem"}, changes),
                          port, root + ".webdav.log");
}

#ifdef TANDEMIX_SOURCE_DIR
// FTP (ftp-srv) serving `root`, the login landing in `root`/`login_folder`.
inline BackgroundServer serve_ftp(const std::string& root, const std::string& login_folder, const std::string& user,
                                  const std::string& pass, int port = free_tcp_port()) {
  std::filesystem::create_directories(root + "/" + login_folder);
  ChildRequest request;
  request.program = "/usr/bin/node";
  request.args = {std::string(TANDEMIX_SOURCE_DIR) + "/tests/servers/ftp_server.mjs", std::to_string(port), root,
                  login_folder};
  request.env = {{"FTP_TEST_USER", user}, {"FTP_TEST_PASS", pass}};
  return BackgroundServer(std::move(request), port, root + ".ftp.log");
}
#endif

// A private sshd on 127.0.0.1 and ::1 with the given host keys (private key paths), for host-key
// scans only. Needs root (sshd's privilege separation folder /run/sshd is made when missing).
inline BackgroundServer serve_sshd(const std::string& dir, const std::vector<std::string>& host_keys,
                                   int port = free_tcp_port()) {
  ::mkdir("/run/sshd", 0755);
  const std::string config = dir + "/sshd_config";
  std::ofstream out(config);
  out << "Port " << port << "\nListenAddress 127.0.0.1\nListenAddress ::1\nPidFile none\nUsePAM no\n";
  for (const auto& key : host_keys) out << "HostKey " << key << "\n";
  out.close();
  ChildRequest request;
  request.program = "/usr/sbin/sshd";
  // sshd re-executes itself only when started by absolute path as its argv[0]; -r spares that.
  request.args = {"-D", "-e", "-r", "-f", config};
  return BackgroundServer(std::move(request), port, dir + "/sshd.log");
}

}  // namespace tandemix::test_support
