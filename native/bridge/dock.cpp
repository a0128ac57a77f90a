// The Dock badge and the Dock menu, kept as state. The badge goes out to this desktop's docks as
// the launcher-entry signal; the Dock item is the application action "dock-new-window", which
// the desktop entry's "new window" action reaches through a second start.
#include <glib.h>

#include <cstring>

#include "bridge/dock_state.h"
#include "bridge/launcher_entry.h"
#include "bridge/main_thread.h"

namespace tandemix::bridge {

namespace {

// Main thread only.
struct DockState {
  std::optional<std::string> badge;
  std::optional<std::string> title;
  tx_dock_callback callback = nullptr;
};

DockState& state() {
  static auto* s = new DockState();
  return *s;
}

// None for null, "" and a text that is not UTF-8.
std::optional<std::string> readable_text(const char* text) {
  if (!text || !*text || !g_utf8_validate(text, -1, nullptr)) return std::nullopt;
  return std::string(text);
}

}  // namespace

std::optional<std::string> dock_badge() { return state().badge; }

std::string dock_item_title() { return state().title.value_or("New Window"); }

void choose_dock_item() {
  if (state().callback) state().callback();
}

}  // namespace tandemix::bridge

extern "C" void tx_set_dock_badge(const char* label) {
  using namespace tandemix::bridge;
  post_to_main([badge = readable_text(label)] {
    state().badge = badge;
    send_launcher_entry(badge);
  });
}

extern "C" void tx_install_dock_menu(const char* title, tx_dock_callback callback) {
  using namespace tandemix::bridge;
  run_on_main_and_wait([stored = readable_text(title), callback] {
    state().title = stored;
    state().callback = callback;
  });
}
