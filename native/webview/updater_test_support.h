#pragma once
// Test fixtures of the updater: a temporary folder, a throwaway minisign key pair made with the
// minisign program, and a small HTTP server on 127.0.0.1 serving fixed bodies.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base64.h"
#include "../../tests/support/temp_folder.h"

extern char** environ;

namespace tandemix::webview::testing {

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The shared temporary folder, seen as a std::filesystem::path, with a listing of its entries.
class TempDir {
 public:
  const std::filesystem::path& path() const { return path_; }
  // Names of the entries in the folder, sorted.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  test_support::TempFolder folder_;
  std::filesystem::path path_{folder_.path()};
};

// Runs a program with an argument list, standard streams on /dev/null; returns its exit status.
inline int run_program(const std::vector<std::string>& argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd ? O_WRONLY : O_RDONLY, 0);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A minisign key pair without password in its own folder.
class MinisignKeys {
 public:
  MinisignKeys() {
    ok_ = run_program({"minisign", "-G", "-W", "-p", pub_path(), "-s", key_path()}) == 0;
  }
  bool ok() const { return ok_; }
  std::string pub_path() const { return (dir_.path() / "key.pub").string(); }
  std::string key_path() const { return (dir_.path() / "key.sec").string(); }
  std::string public_key_file() const { return read_file(pub_path()); }
  // The build setting's form: base64 of the whole public-key file.
  std::string pubkey_setting() const { return base64_encode(public_key_file()); }

  // The signature file text for `bytes`; prehashed unless `legacy`.
  std::string sign(std::string_view bytes, bool legacy = false, const std::string& trusted = "file:tandemix") const {
    auto file = dir_.path() / "payload";
    auto sig = dir_.path() / "payload.minisig";
    write_file(file, bytes);
    std::vector<std::string> argv{"minisign", "-S", "-s", key_path(), "-m", file.string(), "-x", sig.string(),
                                  "-t", trusted};
    if (legacy) argv.push_back("-l");
    if (run_program(argv) != 0) return {};
    return read_file(sig);
  }

 private:
  TempDir dir_;
  bool ok_ = false;
};

// Serves fixed bodies over HTTP/1.0 on 127.0.0.1, one connection at a time per thread.
class LoopbackServer {
 public:
  struct Route {
    std::string body;
    bool send_length = true;           // false: the body ends when the connection closes
    int status = 200;
    std::size_t chunk = 0;             // > 0: send in pieces of this size with a pause between
    std::chrono::milliseconds pause{0};
  };

  LoopbackServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 16);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    accept_thread_ = std::thread([this] { accept_loop(); });
  }
  ~LoopbackServer() {
    stopping_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    accept_thread_.join();
    std::lock_guard<std::mutex> lock(mu_);
    for (auto& t : workers_) t.join();
  }

  void set(const std::string& path, Route route) {
    std::lock_guard<std::mutex> lock(mu_);
    routes_[path] = std::move(route);
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // Paths requested so far, in arrival order.
  std::vector<std::string> requests() const {
    std::lock_guard<std::mutex> lock(mu_);
    return requests_;
  }

 private:
  void accept_loop() {
    while (!stopping_) {
      int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) {
        if (stopping_) return;
        continue;
      }
      std::lock_guard<std::mutex> lock(mu_);
      workers_.emplace_back([this, client] { serve(client); });
    }
  }

  void serve(int client) {
    std::string request;
    char buf[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = ::recv(client, buf, sizeof buf, 0);
      if (n <= 0) break;
      request.append(buf, static_cast<std::size_t>(n));
    }
    std::string path;
    if (auto sp = request.find(' '); sp != std::string::npos)
      path = request.substr(sp + 1, request.find(' ', sp + 1) - sp - 1);
    Route route{"not found", true, 404};
    {
      std::lock_guard<std::mutex> lock(mu_);
      requests_.push_back(path);
      if (auto it = routes_.find(path); it != routes_.end()) route = it->second;
    }
    std::string head = "HTTP/1.0 " + std::to_string(route.status) + " X\r\nConnection: close\r\n";
    if (route.send_length) head += "Content-Length: " + std::to_string(route.body.size()) + "\r\n";
    head += "\r\n";
    bool open = send_all(client, head);
    std::size_t step = route.chunk ? route.chunk : route.body.size();
    for (std::size_t at = 0; open && at < route.body.size(); at += step) {
      open = send_all(client, std::string_view(route.body).substr(at, step));
      if (open && route.pause.count()) std::this_thread::sleep_for(route.pause);
    }
    ::shutdown(client, SHUT_WR);
    ::close(client);
  }

  // False once the client has gone.
  static bool send_all(int fd, std::string_view data) {
    while (!data.empty()) {
      ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread accept_thread_;
  mutable std::mutex mu_;  // guards routes_, requests_, workers_
  std::map<std::string, Route> routes_;
  std::vector<std::string> requests_;
  std::vector<std::thread> workers_;
};

}  // namespace tandemix::webview::testing
