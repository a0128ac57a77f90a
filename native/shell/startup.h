#pragma once
// Start-up, the setup hook and the run events of the application.

namespace tandemix {

class AppHandle;

// Configures the web-view shell and runs its event loop; returns the exit status when the
// application ends (non-zero when it could not start).
int run(int argc, char** argv);

// The application handle, set once by the setup hook; null before. For callbacks that get no
// context of their own.
AppHandle* app_handle();

}  // namespace tandemix
