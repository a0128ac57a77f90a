#include "webview/shell_app.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../tests/support/display.h"
#include "../../tests/support/own_arguments.h"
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
constexpr const char* kLaunchVariable = "TX_RESTART_LAUNCH";
constexpr const char* kMarkerVariable = "TX_RESTART_MARKER";

// Run only by the test below, inside a copy of this test program launched by its name from the
// search path: once the window is up it puts the replacement in place of the launched file, as an
// update does, then restarts. The restarted program leaves its mark.
// Disabled, and its suite named "…Body", so that scripts/test reports it as a helper test.
TEST(ShellAppRestartBody, DISABLED_ReplacesItsProgramFileAndRestarts) {
  const char* replacement = std::getenv(kReplacementVariable);
  const char* launched = std::getenv(kLaunchVariable);
  const char* marker = std::getenv(kMarkerVariable);
  ASSERT_TRUE(replacement && launched && marker);
  if (::access(replacement, F_OK) != 0) {
    // Already replaced: this is the program that was started first, running once more.
    write_file(marker, "the old program started again\n");
    std::_Exit(0);
  }
  ShellConfig config;
  config.application_id = "com.tovik.tandemix.restarttest";
  ShellApp app(config, nullptr, std::make_shared<ManagedState>());
  app.set_setup_hook([&](ShellApp& running, std::string*) {
    if (std::rename(replacement, launched) != 0) return false;
    running.restart();
    return true;
  });
  test_support::OwnArguments arguments;
  app.run(arguments.argc(), arguments.argv());
  write_file(marker, "restart returned\n");
  std::_Exit(1);
}

TEST(ShellAppRestart, StartsTheLaunchedFileAsItIsNowNotTheOneThatWasStarted) {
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

  // Launched by name through the search path, as a desktop launcher does.
  const char* search = std::getenv("PATH");
  ChildRequest request;
  request.program = std::string(TANDEMIX_SOURCE_DIR) + "/tests/support/with-display";
  request.args = {"tandemix"};
  request.env = {{"PATH", dir.path().string() + ":" + (search ? search : "/usr/bin:/bin")},
                 {"GTEST_FILTER", "ShellAppRestartBody.*"},
                 {"GTEST_ALSO_RUN_DISABLED_TESTS", "1"},
                 {kReplacementVariable, replacement},
                 {kLaunchVariable, copy},
                 {kMarkerVariable, marker}};
  request.timeout = std::chrono::minutes(1);
  auto outcome = run_child(std::move(request));
  ASSERT_TRUE(outcome.ok()) << outcome.error().text();
  EXPECT_EQ(read_file(marker), "the new version started\n") << outcome.value().out << outcome.value().err;
}

TEST(ShellAppStartUp, AFailedSetupEndsTheRunWithItsReasonAndNotZero) {
  TX_RERUN_WITH_DISPLAY();
  ShellConfig config;
  config.application_id = "com.tovik.tandemix.setupfailure";
  ShellApp app(config, nullptr, std::make_shared<ManagedState>());
  app.set_setup_hook([](ShellApp&, std::string* error) {
    *error = "the menu bar needs a running application";
    return false;
  });
  test_support::OwnArguments arguments;
  ::testing::internal::CaptureStderr();
  const int status = app.run(arguments.argc(), arguments.argv());
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(status, 0);
  EXPECT_NE(printed.find("Tandemix: start-up failed: the menu bar needs a running application\n"), std::string::npos)
      << printed;
}

// A restart that waited for an update install and arrives once the user has quit must not start
// the program again.
TEST(ShellAppStartUp, ARestartAskedForWhileQuittingEndsTheProgram) {
  TX_RERUN_WITH_DISPLAY();
  ShellConfig config;
  config.application_id = "com.tovik.tandemix.quitrestart";
  ShellApp app(config, nullptr, std::make_shared<ManagedState>());
  app.set_setup_hook([](ShellApp& running, std::string*) {
    g_application_quit(G_APPLICATION(running.gtk_application()));
    return true;
  });
  int exits = 0;
  app.set_run_event_hook([&](ShellApp& running, RunEvent event) {
    if (event != RunEvent::Exit) return;
    ++exits;
    running.restart();
  });
  test_support::OwnArguments arguments;
  EXPECT_EQ(app.run(arguments.argc(), arguments.argv()), 0);  // returns: no new start
  EXPECT_EQ(exits, 1);
}

TEST(ShellAppWindows, AWindowThatCannotBeCreatedStillUsesUpItsNumber) {
  ShellApp app(ShellConfig{}, nullptr, std::make_shared<ManagedState>());
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(app.open_new_window(), "win-1");  // no running application: nothing can be created
  EXPECT_EQ(app.open_new_window(), "win-2");
  const std::string line = "Neues Fenster konnte nicht erstellt werden: the application is not running\n";
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), line + line);
}

}  // namespace
}  // namespace tandemix::webview
