/*
 * Turns the id of a chosen menu item into an action: two ids are handled directly, the others are
 * looked up in a table that gives the event and its payload.
 */
#include "shell/menu_events.h"

#include <nlohmann/json.hpp>

#include "shell/startup.h"

namespace tandemix {

namespace {

struct MenuEvent {
  std::string_view id;
  const char* event;
  const char* payload;  // null: JSON null
};

constexpr MenuEvent kEvents[] = {
    {"help", "tandemix://help", nullptr},
    {"lang-de", "tandemix://lang", "de"},
    {"lang-en", "tandemix://lang", "en"},
    {"lang-auto", "tandemix://lang", "auto"},
    {"theme-auto", "tandemix://theme", "auto"},
    {"theme-light", "tandemix://theme", "light"},
    {"theme-dark", "tandemix://theme", "dark"},
};

}  // namespace

void on_menu_event(AppHandle& app, std::string_view id) {
  if (id == "new-window") {
    app.open_new_window();
    return;
  }
  if (id == "check-updates") {
    app.emit_to_focused("tandemix://check-updates", nullptr);
    return;
  }
  for (const MenuEvent& e : kEvents) {
    if (e.id != id) continue;
    // A null payload needs its own branch, because building a JSON string from a null char pointer
    // is undefined behaviour.
    app.emit(e.event, e.payload ? nlohmann::json(e.payload) : nlohmann::json(nullptr));
    return;
  }
}

extern "C" void on_dock_new_window(void) {
  if (AppHandle* app = app_handle()) app->open_new_window();
}

}  // namespace tandemix
