#include "webview/shell_app.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/child_process.h"
#include "webview/updater_install.h"
#include "webview/updater_test_support.h"

namespace tandemix::webview {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

constexpr const char* kReplacementVariable = "TX_RESTART_REPLACEMENT";
constexpr const char* kMarkerVariable = "TX_RESTART_MARKER";

// Run only by the test below, inside a copy of this test program: puts the replacement in place
// of the copy, as an update does, then restarts. The restarted program leaves its mark.
// Disabled, and its suite named "…Body", so that scripts/test reports it as a helper test.
TEST(ShellAppRestartBody, DISABLED_ReplacesItsProgramFileAndRestarts) {
  const char* replacement = std::getenv(kReplacementVariable);
  const char* marker = std::getenv(kMarkerVariable);
  ASSERT_TRUE(replacement && marker);
  if (::access(replacement, F_OK) != 0) {
    // Already replaced: this is the program that was started first, running once more.
    write_file(marker, "the old program started again\n");
    std::_Exit(0);
  }
  ShellApp app(ShellConfig{}, nullptr, std::make_shared<ManagedState>());
  auto self = running_executable_path();
  ASSERT_TRUE(self.ok());
  ASSERT_EQ(std::rename(replacement, self.value().c_str()), 0);
  app.restart();
  write_file(marker, "restart returned\n");
  std::_Exit(1);
}

TEST(ShellAppRestart, StartsTheProgramFileAsItIsNowNotTheOneThatWasStarted) {
  TempDir dir;
  const std::string copy = (dir.path() / "tandemix").string();
  const std::string replacement = (dir.path() / "new-version").string();
  const std::string marker = (dir.path() / "marker").string();
  auto self = running_executable_path();
  ASSERT_TRUE(self.ok());
  fs::copy_file(self.value(), copy);
  fs::permissions(copy, fs::perms::owner_all);
  write_file(replacement, "#!/bin/sh\necho \"the new version started\" > \"$TX_RESTART_MARKER\"\n");
  fs::permissions(replacement, fs::perms::owner_all);

  ChildRequest request;
  request.program = copy;
  request.env = {{"GTEST_FILTER", "ShellAppRestartBody.*"},
                 {"GTEST_ALSO_RUN_DISABLED_TESTS", "1"},
                 {kReplacementVariable, replacement},
                 {kMarkerVariable, marker}};
  request.timeout = std::chrono::minutes(1);
  auto outcome = run_child(std::move(request));
  ASSERT_TRUE(outcome.ok()) << outcome.error().text();
  EXPECT_EQ(read_file(marker), "the new version started\n") << outcome.value().out << outcome.value().err;
}

}  // namespace
}  // namespace tandemix::webview
