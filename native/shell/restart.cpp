#include "shell/restart.h"

#include <atomic>

#include "shell/cleanup.h"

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
  run_exit_cleanup_once();
  context.app->restart();
  return CommandResult::unanswered();
}

}  // namespace tandemix
