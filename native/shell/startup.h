#pragma once
// Start-up, the setup hook, run events and the exit clean-up.

namespace tandemix {

namespace webview {
class AppHandle;
}

// Configures the web-view shell and runs its event loop; returns when the application exits.
void run(int argc, char** argv);

// Exit and restart clean-up: unmounts the program's own drives, then every network mount of the
// system, longest path first. Never fails; every failure inside is ignored.
void unmount_all_on_exit();

}  // namespace tandemix
