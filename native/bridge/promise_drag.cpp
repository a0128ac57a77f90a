// The promise drag's C functions. Dragging files out as promises needs a drag protocol that this
// system's toolkit lacks, so a drag never starts; the drops' resolution is the portable core.
#include <gtk/gtk.h>

#include "bridge/bridge_call.h"
#include "bridge/main_thread.h"
#include "bridge/promise_drops.h"
#include "bridge/tx_bridge.h"

namespace tandemix::bridge {

namespace {

// Main thread: the active window, else the first visible one; null when there is none.
GtkWindow* drag_window() {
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
    if (!found) found = window;
  }
  g_list_free(windows);
  return found;
}

}  // namespace

}  // namespace tandemix::bridge

extern "C" void tx_set_drop_callback(tx_drop_callback callback) {
  tandemix::bridge::promise_drops().set_callback(callback);
}

extern "C" int32_t tx_start_promise_drag(const char* const* paths, int32_t count, char** err) {
  using namespace tandemix::bridge;
  Outcome outcome;
  if (err) *err = nullptr;
  if (!paths || count < 1) {
    outcome.fail(TX_INVALID_ARGUMENTS, "invalid arguments");
    return finish(outcome, err);
  }
  g_debug("[Tandemix] tx_start_promise_drag paths=%d", count);
  run_on_main_and_wait([&] {
    guarded(outcome, TX_EXCEPTION, [&] {
      if (!drag_window()) {
        outcome.fail(TX_INVALID_ARGUMENTS, "no window");
        return;
      }
      outcome.fail(TX_FAILED, "file promise drags are not available on this system");
    });
  });
  return finish(outcome, err);
}

extern "C" int32_t tx_resolve_promise(uint64_t id, int32_t action, char** err) {
  using namespace tandemix::bridge;
  Outcome outcome;
  if (err) *err = nullptr;
  run_on_main_and_wait([&] { guarded(outcome, TX_EXCEPTION, [&] { outcome = promise_drops().resolve(id, action); }); });
  return finish(outcome, err);
}
