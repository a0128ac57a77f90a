/*
 * Fills the mount hooks with lambdas that capture nothing, so they hold no state from the call.
 */
#include "bridge/sign_in_dialog.h"

#include <gtk/gtk.h>

#include "bridge/active_window.h"
#include "bridge/main_thread.h"

namespace tandemix::bridge {

DesktopMountHooks program_desktop_mount_hooks() {
  DesktopMountHooks hooks;
  hooks.post_to_main = [](std::function<void()> work) { post_to_main(std::move(work)); };
  // Looks up the parent window anew for each operation, not when the hooks are built.
  hooks.new_operation = [] { return G_MOUNT_OPERATION(gtk_mount_operation_new(active_window())); };
  return hooks;
}

}  // namespace tandemix::bridge
