#pragma once
// The desktop-mount layer's hooks as the program runs them: GIO work handed to the GTK thread,
// and GTK's own sign-in dialog over the window the user works in.

#include "platform/desktop_mount.h"

namespace tandemix::bridge {

// Hooks for mounting shares by URL from the running program (deadline 120 s).
DesktopMountHooks program_desktop_mount_hooks();

}  // namespace tandemix::bridge
