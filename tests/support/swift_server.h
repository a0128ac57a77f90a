#pragma once
// Test helper: a one-node OpenStack Swift cluster on 127.0.0.1 for one scope (the launcher
// tests/servers/swift_cluster.py: temporary auth v1 and the S3 middleware in the proxy). The
// account is "test" with the user "tester"; Swift clients sign in as "test:tester" at
// swift_auth_address(), S3 clients with the access key "test:tester" and the password as
// secret. Include as "../../tests/support/swift_server.h".

#include <filesystem>
#include <iostream>
#include <string>

#include "loopback_servers.h"

namespace tandemix::test_support {

constexpr const char* kSwiftUser = "test:tester";
constexpr const char* kSwiftProject = "test";
constexpr const char* kSwiftIdentityPath = "/auth/v1.0";

// The cluster with its configuration and storage in `dir`; says on standard output how long
// its start took ("server: " lines, which a rerun test passes on).
inline BackgroundServer serve_swift(const std::string& dir, const std::string& password) {
  std::filesystem::create_directories(dir);
  ChildRequest request;
  request.program = "/usr/bin/python3";
  request.args = {std::string(TANDEMIX_SOURCE_DIR) + "/tests/servers/swift_cluster.py", dir, "0"};
  request.env = {{"SWIFT_TEST_PASS", password}};
  const std::string marker = "Swift listening on 127.0.0.1:";
  BackgroundServer server = BackgroundServer::announcing_port(std::move(request), dir + ".swift.log", marker);
  const std::string log = server.log();
  const size_t at = log.find(marker);
  if (server.ok() && at != std::string::npos) {
    std::cout << "server: " << log.substr(at, log.find('\n', at) - at)
              << "; no Keystone: the profile signs in with temporary auth v1 through its identity path" << std::endl;
  }
  return server;
}

// The address of the proxy (its S3 endpoint, and the Swift endpoint before the identity path).
inline std::string swift_endpoint(const BackgroundServer& server) {
  return "http://127.0.0.1:" + std::to_string(server.port());
}

}  // namespace tandemix::test_support
