/*
 * Picks a window in one pass over GTK's toplevels.
 */
#include "bridge/active_window.h"

namespace tandemix::bridge {

GtkWindow* active_window() {
  GList* windows = gtk_window_list_toplevels();
  GtkWindow* found = nullptr;
  for (GList* it = windows; it; it = it->next) {
    auto* window = GTK_WINDOW(it->data);
    if (gtk_window_get_window_type(window) != GTK_WINDOW_TOPLEVEL || !gtk_widget_get_visible(GTK_WIDGET(window))) {
      continue;
    }
    if (gtk_window_is_active(window)) {
      found = window;
      break;
    }
    // A fallback only: a later window may still be active.
    if (!found) found = window;
  }
  // Frees the list alone; the returned window carries no added reference.
  g_list_free(windows);
  return found;
}

}  // namespace tandemix::bridge
