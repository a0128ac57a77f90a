/*
 * Checks that a restart unmounts the program's shares once, starts anew in the same process, and
 * waits for a running update install. A real restart replaces the running program, so the first
 * test starts this test binary again as a child, where the disabled test plays both starts. The
 * two sides share only a folder: its files record the process id, the umount calls and what the
 * second start saw. The last test stays in this process and counts restarts on a fake application.
 */
#include "shell/restart.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../../tests/support/own_arguments.h"
#include "../../tests/support/scoped_env.h"
#include "core/dispatch_test_util.h"
#include "../../tests/support/temp_folder.h"
#include "platform/child_process.h"
#include "platform/mountinfo.h"
#include "platform/program_paths.h"
#include "shell/startup.h"
#include "webview/shell_app.h"
#include "webview/updater.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;

// The environment variable that hands the shared folder to the child process.
constexpr const char* kFolderVariable = "TX_RESTART_TEST_FOLDER";

// A file that cannot be opened reads as an empty text, so a missing record shows up as a failed
// comparison.
std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int run_app(webview::ShellApp& app) {
  test_support::OwnArguments arguments;
  return app.run(arguments.argc(), arguments.argv());
}

// Run only by the test below, on a display of its own. The first start has a network share in the
// drive folder (a recorded mount table) and restarts from its setup; the second start, in the
// same process, tells what it sees and quits.
TEST(RestartBody, DISABLED_UnmountsOnceThenStartsAgainInTheSameProcess) {
  const char* folder_env = std::getenv(kFolderVariable);
  ASSERT_NE(folder_env, nullptr);
  const std::string folder = folder_env;
  webview::ShellConfig config;
  config.application_id = "com.tovik.tandemix.restarttest";
  auto state = std::make_shared<ManagedState>();
  webview::ShellApp app(config, nullptr, state);
  app.set_run_event_hook(on_run_event);

  // The restart keeps the process id but no variables, so this file is what tells the second start
  // from the first.
  if (!fs::exists(folder + "/first-pid")) {
    std::ofstream(folder + "/first-pid") << ::getpid();
    // Lies below folder/data, which the outer test sets as XDG_DATA_HOME, so the clean-up takes
    // the share for one of the program's own.
    const std::string share = folder + "/data/Tandemix/Remote/Volumes/Share";
    ScopedMountInfoOverride table("100 1 0:99 / " + share + " rw - nfs srv:/x rw\n");
    ScopedProgramOverride umount(Program::Umount, folder + "/umount");
    app.set_setup_hook([&](webview::ShellApp& running, std::string*) {
      // Restarts from within the setup. The command leaves its answer open, and the hook reports
      // success so that the application goes on to its event loop.
      const CommandResult result = restart_application_command(CommandArgs("restart_application"),
                                                               CommandContext{&running, state.get()});
      return result.is_unanswered();
    });
    run_app(app);
    // Reached only if run returned without a restart. The outer test finds this text in place of
    // the process id, and _Exit leaves without running destructors.
    std::ofstream(folder + "/second") << "the first start did not restart\n";
    std::_Exit(1);
  }
  // With an empty mount table the second start has nothing to unmount, so umount.calls keeps only
  // what the first start did.
  ScopedMountInfoOverride nothing_mounted(std::string{});
  app.set_setup_hook([&](webview::ShellApp& running, std::string*) {
    std::ofstream(folder + "/second") << ::getpid() << (running.any_window_visible() ? " shows main\n" : " no window\n");
    g_application_quit(G_APPLICATION(running.gtk_application()));
    return true;
  });
  run_app(app);
}

TEST(Restart, UnmountsEachMountOnceAndTheSameProcessShowsANewMainWindow) {
  test_support::TempFolder folder;
  std::ofstream(folder / "umount") << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$0.calls\"\n";
  fs::permissions(folder / "umount", fs::perms::owner_all);
  char self[4096];
  // readlink writes no terminating NUL, so the length `n` is needed to build the text below.
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  ChildRequest request;
  request.program = std::string(TANDEMIX_SOURCE_DIR) + "/tests/support/with-display";
  request.args = {std::string(self, static_cast<std::size_t>(n))};
  // The filter alone would not run the body, since its name begins with DISABLED_; the next
  // variable lifts that.
  request.env = {{"GTEST_FILTER", "RestartBody.*"},
                 {"GTEST_ALSO_RUN_DISABLED_TESTS", "1"},
                 {kFolderVariable, folder.path()},
                 {"XDG_DATA_HOME", folder / "data"}};
  request.timeout = std::chrono::minutes(1);
  auto outcome = run_child(std::move(request));
  ASSERT_TRUE(outcome.ok()) << outcome.error().text();
  const std::string log = outcome.value().out + outcome.value().err;
  // Exactly one line: the restart's clean-up made the call, and the Exit event that followed found
  // it done.
  EXPECT_EQ(read_text(folder / "umount.calls"), folder / "data/Tandemix/Remote/Volumes/Share\n") << log;
  // If first-pid holds 4711, the second start must have written "4711 shows main".
  EXPECT_EQ(read_text(folder / "second"), read_text(folder / "first-pid") + " shows main\n") << log;
}

// A restart while an update is being written into the program file would start a half-written
// program, or clean up under it: it waits, with the main loop running, until the install ends.
TEST(Restart, WaitsForARunningInstallBeforeItsCleanUpAndNewStart) {
  // Counts restarts instead of carrying them out, so the test process lives on.
  struct RestartCounter : testing_support::FakeApp {
    int restarts = 0;
    void restart() override { ++restarts; }
  } app;
  test_support::TempFolder folder;
  std::ofstream(folder / "umount") << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$0.calls\"\n";
  fs::permissions(folder / "umount", fs::perms::owner_all);
  // A network share in the program's drive folder, which the clean-up unmounts.
  test_support::ScopedEnv data("XDG_DATA_HOME", folder / "data");
  const std::string share = folder / "data/Tandemix/Remote/Volumes/Share";
  ScopedMountInfoOverride table("100 1 0:99 / " + share + " rw - nfs srv:/x rw\n");
  ScopedProgramOverride umount(Program::Umount, folder / "umount");
  // Each round handles what is ready in the main loop without blocking and then sleeps 10 ms, so
  // 20 rounds give a wrongly early restart at least 0.2 seconds to show itself.
  auto spin = [](int rounds) {
    for (int i = 0; i < rounds; ++i) {
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      g_usleep(10 * 1000);
    }
  };

  // Stands for an install in progress until it is reset below.
  auto hold = std::make_unique<webview::UpdateInstallHold>();
  const CommandResult result =
      restart_application_command(CommandArgs("restart_application"), CommandContext{&app, nullptr});
  EXPECT_TRUE(result.is_unanswered());
  spin(20);
  EXPECT_EQ(app.restarts, 0);
  EXPECT_FALSE(fs::exists(folder / "umount.calls")) << "the clean-up ran while the install was still running";

  hold.reset();
  // Waits at least 5 seconds (500 rounds of 10 ms) before giving up, and stops as soon as the
  // restart is counted.
  for (int i = 0; i < 500 && app.restarts == 0; ++i) spin(1);
  EXPECT_EQ(app.restarts, 1);
  // The clean-up runs once per process, so this line would be missing if an earlier test had
  // already run it here; the test above runs its own in a child.
  EXPECT_EQ(read_text(folder / "umount.calls"), share + "\n");
}

}  // namespace
}  // namespace tandemix
