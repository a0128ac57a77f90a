#pragma once
// Test helper: an S3 server (s3rver, a page dev dependency) on 127.0.0.1 for one scope, keys
// "S3RVER"/"S3RVER", path-style addressing; and an rclone wrapper that records each call with
// the fake recorder before running the real rclone. Include as "../../tests/support/s3_server.h".

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/child_handle.h"

namespace tandemix::test_support {

class S3Server {
 public:
  // Serves the folder `dir` with the buckets made at the start; waits up to 20 s for its port.
  explicit S3Server(const std::string& dir, const std::vector<std::string>& buckets = {"alpha"})
      : log_(dir + ".s3rver.log") {
    std::filesystem::create_directories(dir);
    ChildRequest request;
    request.program = "/usr/bin/node";
    request.args = {std::string(TANDEMIX_SOURCE_DIR) + "/ui/node_modules/s3rver/bin/s3rver.js",
                    "-d", dir, "-a", "127.0.0.1", "-p", "0"};
    for (const auto& bucket : buckets) {
      request.args.push_back("--configure-bucket");
      request.args.push_back(bucket);
    }
    request.own_process_group = true;
    const int fd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    request.output_file = fd;
    auto started = ChildHandle::start(std::move(request));
    ::close(fd);
    if (!started) return;
    handle_ = std::make_unique<ChildHandle>(std::move(started.value()));
    const std::string marker = "S3rver listening on 127.0.0.1:";
    for (int i = 0; i < 400 && port_ == 0; ++i) {
      if (handle_->poll()) return;
      const std::string text = log();
      const size_t at = text.find(marker);
      if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
        port_ = std::stoi(text.substr(at + marker.size()));
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
  }
  ~S3Server() { stop(); }

  bool ok() const { return port_ != 0 && handle_; }
  int port() const { return port_; }
  std::string endpoint() const { return "http://127.0.0.1:" + std::to_string(port_); }
  void stop() {
    if (!handle_) return;
    handle_->kill();
    handle_->wait_for(std::chrono::seconds(5));
    handle_.reset();
  }
  std::string log() const {
    std::ifstream in(log_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::string log_;
  std::unique_ptr<ChildHandle> handle_;
  int port_ = 0;
};

// Writes `dir`/rclone: records each call through `dir`/rclone-calls (a link to the fake
// recorder: read it with fakes::FakeProgram(dir, "rclone-calls")), then runs /usr/bin/rclone
// with the same arguments. Answers the wrapper's path.
inline std::string make_recording_rclone(const std::string& dir) {
  const std::string recorder = dir + "/rclone-calls";
  ::unlink(recorder.c_str());
  std::filesystem::create_symlink(std::string(TANDEMIX_SOURCE_DIR) + "/tests/fakes/record", recorder);
  const std::string wrapper = dir + "/rclone";
  std::ofstream(wrapper) << "#!/bin/sh\n'" << recorder << "' \"$@\" </dev/null\nexec /usr/bin/rclone \"$@\"\n";
  ::chmod(wrapper.c_str(), 0755);
  return wrapper;
}

}  // namespace tandemix::test_support
