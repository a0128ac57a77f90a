#pragma once
// What the menus' own items and the Dock item do.

#include <string_view>

#include "core/invocation.h"

namespace tandemix {

// A menu item was chosen: theme and language items and help become events to every window,
// "check-updates" goes to the focused window (all windows when none has the focus), "new-window"
// opens a window; any other id does nothing.
void on_menu_event(AppHandle& app, std::string_view id);

// The Dock item's callback (main thread): a new window once the application handle is set,
// else nothing.
extern "C" void on_dock_new_window(void);

}  // namespace tandemix
