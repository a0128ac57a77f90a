#pragma once
// Test helper: an S3 server (s3rver, a page dev dependency) on 127.0.0.1 for one scope, keys
// "S3RVER"/"S3RVER", path-style addressing; and an rclone wrapper that records each call with
// the fake recorder before running the real rclone. Include as "../../tests/support/s3_server.h".

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "loopback_servers.h"

namespace tandemix::test_support {

// s3rver serving the folder `dir` with the buckets made at its start, on a port it picks.
inline BackgroundServer serve_s3(const std::string& dir, const std::vector<std::string>& buckets = {"alpha"}) {
  std::filesystem::create_directories(dir);
  ChildRequest request;
  request.program = "/usr/bin/node";
  request.args = {std::string(TANDEMIX_SOURCE_DIR) + "/ui/node_modules/s3rver/bin/s3rver.js", "-d", dir, "-a",
                  "127.0.0.1", "-p", "0"};
  for (const auto& bucket : buckets) {
    request.args.push_back("--configure-bucket");
    request.args.push_back(bucket);
  }
  return BackgroundServer::announcing_port(std::move(request), dir + ".s3rver.log", "S3rver listening on 127.0.0.1:");
}

// The address of a server that serve_s3 started.
inline std::string s3_endpoint(const BackgroundServer& server) {
  return "http://127.0.0.1:" + std::to_string(server.port());
}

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
