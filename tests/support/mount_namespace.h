#pragma once
// Test helper: runs one test of the current test program again inside a private mount
// namespace (unshare --mount, propagation private), so that it may mount and unmount without
// touching this machine's mounts. Include as "../../tests/support/mount_namespace.h".
//
//   TEST(Suite, Name) {
//     if (!tandemix::test_support::in_private_mount_namespace()) {
//       EXPECT_EQ(tandemix::test_support::rerun_in_private_mount_namespace("Suite.Name"), "");
//       return;
//     }
//     ... mount(2), umount2(2) ...
//   }

#include <limits.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/child_process.h"

namespace tandemix::test_support {

inline constexpr const char* kMountNsVariable = "TANDEMIX_TEST_PARENT_MOUNT_NS";

// The identity of this process's mount namespace ("mnt:[4026531841]").
inline std::string mount_namespace_id() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/ns/mnt", buf, sizeof buf);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// True only in a process started by rerun_in_private_mount_namespace whose mount namespace
// really differs from the one it was started from.
inline bool in_private_mount_namespace() {
  const char* parent = std::getenv(kMountNsVariable);
  std::string self = mount_namespace_id();
  return parent && *parent && !self.empty() && self != parent;
}

// Runs the test named "Suite.Name" in a private mount namespace; answers "" when it passed,
// else what it printed.
inline std::string rerun_in_private_mount_namespace(const std::string& test_name) {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "cannot find the test program";
  self[n] = '\0';
  ChildRequest request;
  request.program = "/usr/bin/unshare";
  request.args = {"--mount", "--propagation", "private"};
  if (geteuid() != 0) request.args.push_back("--map-root-user");
  request.args.push_back(self);
  request.args.push_back("--gtest_filter=" + test_name);
  request.env = {{kMountNsVariable, mount_namespace_id()}};
  request.timeout = std::chrono::minutes(2);
  Result<ChildOutcome> outcome = run_child(std::move(request));
  if (!outcome) return "unshare: " + outcome.error().text();
  if (outcome.value().succeeded() &&
      outcome.value().out.find("[  PASSED  ] 1 test") != std::string::npos) {
    return "";
  }
  return outcome.value().out + outcome.value().err;
}

}  // namespace tandemix::test_support
