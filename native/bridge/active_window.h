#pragma once
// The window the user works in, for what the bridge shows or starts on its behalf.

#include <gtk/gtk.h>

namespace tandemix::bridge {

// Main thread: the active toplevel window, else the first visible one; null when none is shown.
GtkWindow* active_window();

}  // namespace tandemix::bridge
