#include "shell/restart.h"

#include <atomic>

#include "shell/cleanup.h"
#include "webview/updater.h"

namespace tandemix {

namespace {

std::atomic<bool> g_cleanup_done{false};

}  // namespace

void run_exit_cleanup_once() {
  if (g_cleanup_done.exchange(true)) return;
  unmount_all_on_exit();
}

CommandResult restart_application_command(const CommandArgs&, const CommandContext& context) {
  if (!context.app) {
    return CommandError{"invalid args `app` for command `restart_application`: no application handle"};
  }
  // An update being written into the program file must end before the clean-up and the new
  // start; the main loop keeps running meanwhile.
  AppHandle* app = context.app;
  webview::after_update_installs([app] {
    run_exit_cleanup_once();
    app->restart();
  });
  return CommandResult::unanswered();
}

}  // namespace tandemix
