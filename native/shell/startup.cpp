#include "shell/startup.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/sign_in_dialog.h"
#include "bridge/tx_bridge.h"
#include "browse/undo_keep_time.h"
#include "browse/watcher_manager.h"
#include "config/app_context.h"
#include "config/asset_set.h"
#include "config/context_thread.h"
#include "core/job_manager.h"
#include "jobs/copy_journal.h"
#include "jobs/copy_routes.h"
#include "platform/app_dirs.h"
#include "platform/program_paths.h"
#include "shell/app_menu.h"
#include "shell/cleanup.h"
#include "shell/restart.h"
#include "shell/dispatcher.h"
#include "shell/promise_commands.h"
#include "core/path_functions.h"
#include "shell/updater_hooks.h"
#include "webview/bridge_script.h"
#include "webview/shell_app.h"

namespace tandemix {

namespace {

std::atomic<AppHandle*> g_app_handle{nullptr};

// Start switches. `--automation` lets WebDriver control the program (test runs only);
// `--program-folder=DIR` points outside programs at a folder of stand-ins and
// `--undo-seconds=N` shortens the undo time of deletions (N from 1 to 600). Both are honoured
// only together with `--automation`, so a normal start can never be redirected or rushed.
// `--new-window` (the desktop entry's "new window" action) opens a window in the running
// instance as its Dock item does, or starts the program when none runs.
struct StartSwitches {
  bool automation = false;
  bool new_window = false;
  std::string program_folder;
  std::optional<long long> undo_seconds;
};

// A whole number from 1 to 600 written in decimal digits only; none otherwise.
std::optional<long long> undo_seconds_of(std::string_view digits) {
  if (digits.empty() || digits.size() > 3) return std::nullopt;
  long long value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > 600) return std::nullopt;
  return value;
}

StartSwitches read_switches(int argc, char** argv) {
  StartSwitches s;
  constexpr std::string_view kFolder = "--program-folder=";
  constexpr std::string_view kUndo = "--undo-seconds=";
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--automation") s.automation = true;
    if (arg == "--new-window") s.new_window = true;
    if (arg.substr(0, kFolder.size()) == kFolder) s.program_folder = std::string(arg.substr(kFolder.size()));
    if (arg.substr(0, kUndo.size()) == kUndo) s.undo_seconds = undo_seconds_of(arg.substr(kUndo.size()));
  }
  if (!s.automation) {
    s.program_folder.clear();
    s.undo_seconds.reset();
  }
  return s;
}

webview::ShellConfig shell_config(const config::AppContext& context, const StartSwitches& switches) {
  webview::ShellConfig shell;
  shell.application_id = context.identity.identifier;
  const config::WindowConfig& w = context.windows.front();
  shell.main_window.label = w.label;
  shell.main_window.page = w.url;
  shell.main_window.title = w.title;
  shell.main_window.width = w.inner_size.width;
  shell.main_window.height = w.inner_size.height;
  shell.main_window.min_width = w.min_size.width;
  shell.main_window.min_height = w.min_size.height;
  shell.main_window.resizable = w.resizable;
  shell.main_window.file_drop = w.file_drop_enabled;
  shell.content_security_policy = config::content_security_policy(context);
  auto capability = std::make_shared<config::WindowCapability>(context.capability);
  shell.grants = [capability](std::string_view label, std::string_view family, std::string_view op) {
    return config::capability_allows(*capability, label, family, op);
  };
  shell.updater = updater_hooks(context);
  if (auto support = app_support_dir(user_home_dir())) shell.data_dir = *support;
  shell.automation = switches.automation;
  if (switches.new_window) shell.hand_over_action = kDockNewWindowAction;
  return shell;
}

}  // namespace

AppHandle* app_handle() { return g_app_handle.load(); }

bool set_app_handle(AppHandle* app) {
  AppHandle* expected = nullptr;
  return g_app_handle.compare_exchange_strong(expected, app);
}

// Runs once on the main thread after the window "main" exists.
bool setup_app(webview::ShellApp& app, std::string* error) {
  set_app_handle(&app);
  tx_set_drop_callback(on_promise_drop);
  // Without a mount root the log clean-up is skipped too.
  if (clean_leftover_mounts()) delete_old_mount_logs();
  start_copy_journal_sweep();
  if (auto failed = build_app_menu(app.gtk_application(), detect_menu_language())) {
    if (error) *error = *failed;
    return false;
  }
  install_menu_actions(app.gtk_application(), app);
  return true;
}

void on_run_event(webview::ShellApp& app, webview::RunEvent event) {
  switch (event) {
    case webview::RunEvent::Exit:
      run_exit_cleanup_once();
      break;
    case webview::RunEvent::Reopen:
      if (!app.any_window_visible()) app.open_new_window();
      break;
  }
}

int run(int argc, char** argv) {
  StartSwitches switches = read_switches(argc, argv);
  if (!switches.program_folder.empty()) {
    Status folder = use_program_folder(switches.program_folder);
    if (!folder.ok()) std::fprintf(stderr, "Tandemix: %s\n", folder.error().text().c_str());
  }
  if (switches.undo_seconds) set_undo_keep_time(std::chrono::seconds(*switches.undo_seconds));

  auto state = std::make_shared<ManagedState>();
  state->manage(std::make_shared<JobManager>());
  state->manage(std::make_shared<CopyRoutes>(program_copy_routes()));
  state->manage(std::make_shared<WatcherManager>());
  state->manage(std::make_shared<DesktopMountHooks>(bridge::program_desktop_mount_hooks()));

  // The injected script carries a per-launch key; the template with an empty key is what the
  // build's script hash describes.
  config::AppContext context =
      config::generate_app_context(config::embedded_asset_set(webview::bridge_script("", "main")));

  webview::ShellApp app(shell_config(context, switches), invoke_handler, state);
  app.set_setup_hook(setup_app);
  app.set_run_event_hook(on_run_event);
  return app.run(argc, argv);
}

}  // namespace tandemix
