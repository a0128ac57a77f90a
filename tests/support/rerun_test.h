#pragma once
// Test helpers that run one test of the current test program again in another setting and
// report whether it passed there. Include as "../../tests/support/rerun_test.h".
//
// In a private mount namespace (unshare --mount, propagation private), so that the test may
// mount and unmount without touching this machine's mounts:
//
//   TEST(Suite, Name) {
//     TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
//     ... mount(2), umount2(2) ...
//   }
//
// As the unprivileged user 65534 (setpriv), so that permission checks really apply: the same
// shape with running_unprivileged() and rerun_unprivileged(). A test that prepares a fixture as
// root and wants only one step to run unprivileged uses ask_unprivileged():
//
//   TEST(Suite, Name) {
//     if (test_support::running_unprivileged()) {
//       test_support::answer_from_unprivileged(do_step(test_support::unprivileged_fixture()));
//       return;
//     }
//     ... prepare the fixture folder as root ...
//     auto seen = test_support::ask_unprivileged(folder);
//     if (!seen) GTEST_SKIP() << "needs root to switch users";
//     EXPECT_EQ(*seen, ...);
//   }

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/child_process.h"

namespace tandemix::test_support {

inline constexpr const char* kParentMountNsVariable = "TANDEMIX_TEST_PARENT_MOUNT_NS";
inline constexpr const char* kUnprivilegedVariable = "TANDEMIX_TEST_UNPRIVILEGED";
inline constexpr const char* kFixtureVariable = "TANDEMIX_TEST_FIXTURE";
inline constexpr const char* kAnswerVariable = "TANDEMIX_TEST_ANSWER";
inline constexpr uid_t kUnprivilegedId = 65534;

// The identity of this process's mount namespace ("mnt:[4026531841]").
inline std::string mount_namespace_id() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/ns/mnt", buf, sizeof buf);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// Marks the running test skipped with `why`; the test goes on, and a failure still fails it.
inline void skip_test(const std::string& why) { GTEST_SKIP() << why; }

// The reason a test run printed for skipping its one test (the line after "…: Skipped"); none
// when it did not skip.
inline std::optional<std::string> skip_reason(const std::string& out) {
  if (out.find("[  SKIPPED ] 1 test") == std::string::npos) return std::nullopt;
  const std::string marker = ": Skipped\n";
  const size_t at = out.find(marker);
  if (at == std::string::npos) return std::string();
  const size_t start = at + marker.size();
  const std::string line = out.substr(start, out.find('\n', start) - start);
  return line.rfind("[  SKIPPED ]", 0) == 0 ? std::string() : line;
}

// Runs `launcher` with this test program, the filter for `test_name` and the environment
// changes; answers "" when exactly that one test passed, else what was printed. When the test
// skipped there (a step this user cannot take), the running test skips with its reason.
inline std::string rerun_test(std::vector<std::string> launcher, const std::string& test_name,
                              std::vector<std::pair<std::string, std::optional<std::string>>> env) {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "cannot find the test program";
  self[n] = '\0';
  ChildRequest request;
  request.program = launcher.front();
  request.args.assign(launcher.begin() + 1, launcher.end());
  request.args.push_back(self);
  request.args.push_back("--gtest_filter=" + test_name);
  request.env = std::move(env);
  request.timeout = std::chrono::minutes(2);
  Result<ChildOutcome> outcome = run_child(std::move(request));
  if (!outcome) return launcher.front() + ": " + outcome.error().text();
  if (outcome.value().succeeded() &&
      outcome.value().out.find("[  PASSED  ] 1 test") != std::string::npos) {
    // What the test said about its servers (their start times) shows in the run's own output.
    std::istringstream lines(outcome.value().out);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("server: ", 0) == 0) std::cout << line << std::endl;
    }
    return "";
  }
  if (outcome.value().succeeded()) {
    if (auto why = skip_reason(outcome.value().out)) {
      skip_test(*why);
      return "";
    }
  }
  return outcome.value().out + outcome.value().err;
}

// True only in a process started by rerun_in_private_mount_namespace whose mount namespace
// really differs from the one it was started from.
inline bool in_private_mount_namespace() {
  const char* parent = std::getenv(kParentMountNsVariable);
  std::string self = mount_namespace_id();
  return parent && *parent && !self.empty() && self != parent;
}

inline std::string rerun_in_private_mount_namespace(const std::string& test_name) {
  std::vector<std::string> launcher = {"/usr/bin/unshare", "--mount", "--propagation", "private"};
  if (geteuid() != 0) launcher.push_back("--map-root-user");
  return rerun_test(launcher, test_name, {{kParentMountNsVariable, mount_namespace_id()}});
}

// True only in a process started by rerun_unprivileged that really runs as that user.
inline bool running_unprivileged() {
  return std::getenv(kUnprivilegedVariable) && geteuid() == kUnprivilegedId &&
         getuid() == kUnprivilegedId;
}

// Runs the test as user and group 65534 without supplementary groups; `env` is passed on.
inline std::string rerun_unprivileged(
    const std::string& test_name,
    std::vector<std::pair<std::string, std::optional<std::string>>> env = {}) {
  const std::string id = std::to_string(kUnprivilegedId);
  env.emplace_back(kUnprivilegedVariable, "1");
  return rerun_test({"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"},
                    test_name, std::move(env));
}

// "Suite.Name" of the test that is running.
inline std::string current_test_name() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return std::string(info->test_suite_name()) + "." + info->name();
}

// In the unprivileged re-run: the fixture folder the root process handed over.
inline std::string unprivileged_fixture() {
  const char* fixture = std::getenv(kFixtureVariable);
  return fixture ? fixture : "";
}

// In the unprivileged re-run: hands `text` back to the root process's ask_unprivileged.
inline void answer_from_unprivileged(const std::string& text) {
  const char* answer = std::getenv(kAnswerVariable);
  ASSERT_NE(answer, nullptr);
  std::ofstream(answer, std::ios::binary | std::ios::trunc) << text;
}

// Runs the current test again as user 65534 with `fixture` in its environment and returns what
// that run answered; none when this process cannot switch users (not root). A re-run that fails
// or answers nothing fails the asking test.
inline std::optional<std::string> ask_unprivileged(
    const std::string& fixture,
    std::vector<std::pair<std::string, std::optional<std::string>>> env = {}) {
  if (geteuid() != 0) return std::nullopt;
  char answer[] = "/tmp/tandemix-test-answer-XXXXXX";
  const int fd = mkstemp(answer);
  if (fd < 0) {
    ADD_FAILURE() << "cannot create the answer file";
    return std::nullopt;
  }
  const bool handed = fchown(fd, kUnprivilegedId, kUnprivilegedId) == 0;
  close(fd);
  std::string outcome = "cannot hand the answer file to the unprivileged user";
  if (handed) {
    env.emplace_back(kFixtureVariable, fixture);
    env.emplace_back(kAnswerVariable, std::string(answer));
    outcome = rerun_unprivileged(current_test_name(), std::move(env));
  }
  std::ostringstream text;
  text << std::ifstream(answer, std::ios::binary).rdbuf();
  unlink(answer);
  EXPECT_EQ(outcome, "") << "the unprivileged re-run failed";
  return text.str();
}

}  // namespace tandemix::test_support

// In a test body: outside a private mount namespace, runs this test again inside one, expects
// it to pass and returns; inside, does nothing, so the rest of the body runs there.
#define TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE()                                          \
  if (!::tandemix::test_support::in_private_mount_namespace()) {                       \
    EXPECT_EQ(::tandemix::test_support::rerun_in_private_mount_namespace(              \
                  ::tandemix::test_support::current_test_name()),                      \
              "");                                                                     \
    return;                                                                            \
  }
