#pragma once
// Start-up, the setup hook and the run events of the application.

#include <string>

namespace tandemix {

class AppHandle;
namespace webview {
class ShellApp;
enum class RunEvent;
}  // namespace webview

// Configures the web-view shell and runs its event loop; returns the exit status when the
// application ends (non-zero when it could not start).
int run(int argc, char** argv);

// The shell's setup hook: the application handle, the clean-ups of an earlier run, the menus in
// the detected language and their actions. False, with the reason, when the menus cannot be built.
bool setup_app(webview::ShellApp& app, std::string* error);

// The shell's run events: the exit clean-up at Exit (unless a restart already ran it), a new
// window at Reopen when none is visible.
void on_run_event(webview::ShellApp& app, webview::RunEvent event);

// The application handle, set once by the setup hook; null before. For callbacks that get no
// context of their own.
AppHandle* app_handle();

// Stores the handle unless one is stored already (the first one stays); true when stored.
bool set_app_handle(AppHandle* app);

}  // namespace tandemix
