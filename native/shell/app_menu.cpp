/*
 * Connects the menu table to a GTK application. build_app_menu sets the visible bar and the
 * shortcuts, install_menu_actions adds the actions, and the two meet only through the item id,
 * written "app.<id>" on the shortcut side. An activation passes through on_activate to
 * run_standard for standard items and to on_menu_event for the others. The actions hold no
 * language, so the bar can be rebuilt in another one without installing them again. The Dock item
 * takes its own route through the bridge.
 */
#include "shell/app_menu.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "bridge/bridge_strings.h"
#include "bridge/dock_state.h"
#include "bridge/tx_bridge.h"
#include "shell/about_dialog.h"
#include "shell/menu_events.h"
#include "shell/menu_model.h"
#include "webview/shell_app.h"

namespace tandemix {

namespace {

GtkWindow* active_window(GtkApplication* application) { return gtk_application_get_active_window(application); }

// The standard items, acting on the application or its active window.
void run_standard(GtkApplication* application, std::string_view id) {
  GtkWindow* window = active_window(application);
  if (id == "about") {
    gtk_widget_show(new_about_dialog(window));
  } else if (id == "hide") {
    // Iconifies all windows of the application, while "minimize" touches just the active one.
    for (GList* w = gtk_application_get_windows(application); w; w = w->next) gtk_window_iconify(GTK_WINDOW(w->data));
  } else if (id == "quit") {
    // Ends the main loop directly, without sending the windows a close request.
    g_application_quit(G_APPLICATION(application));
  } else if (id == "minimize" && window) {
    gtk_window_iconify(window);
  } else if (id == "zoom" && window) {
    if (gtk_window_is_maximized(window)) gtk_window_unmaximize(window); else gtk_window_maximize(window);
  } else if (id == "close-window" && window) {
    // Acts like the title bar's close button, so a delete-event handler can still keep the window
    // open.
    gtk_window_close(window);
  }
}

// What one action needs when it fires. The id is an own copy, but both pointers are borrowed, so
// the application and the handle must outlive the action.
struct ActionTarget {
  GtkApplication* application;
  AppHandle* app;
  std::string id;
  bool standard;
};

void on_activate(GSimpleAction*, GVariant*, gpointer data) {
  const auto* target = static_cast<const ActionTarget*>(data);
  if (target->standard) {
    run_standard(target->application, target->id);
  } else {
    on_menu_event(*target->app, target->id);
  }
}

void add_action(GtkApplication* application, ActionTarget* target) {
  GSimpleAction* action = g_simple_action_new(target->id.c_str(), nullptr);
  // The target lives as long as the action.
  g_signal_connect_data(action, "activate", G_CALLBACK(on_activate), target,
                        [](gpointer data, GClosure*) { delete static_cast<ActionTarget*>(data); },
                        GConnectFlags(0));
  // The map takes its own reference and drops an earlier action of the same name. After the unref
  // below the application alone keeps the action, and its end frees the target.
  g_action_map_add_action(G_ACTION_MAP(application), G_ACTION(action));
  g_object_unref(action);
}

// Takes the Dock title from the menu row with the id "new-window", so both show the same words.
// Rows without an id are skipped, since a string_view must not be made from null.
std::string new_window_title(std::string_view lang) {
  for (const SubmenuSpec& submenu : menu_table())
    for (const MenuItemSpec& item : submenu.items)
      if (item.id && std::string_view(item.id) == "new-window") return menu_text(item.german, item.english, lang);
  return "New Window";
}

// The value of the first variable that is set and UTF-8, even when empty.
std::string first_language_setting() {
  for (const char* name : {"LANG", "LC_ALL", "LC_MESSAGES"}) {
    const char* value = std::getenv(name);
    if (value && g_utf8_validate(value, -1, nullptr)) return value;
  }
  return "";
}

}  // namespace

std::string detect_menu_language() {
  std::string value = first_language_setting();
  // tolower is undefined for negative values, which bytes above 0x7F would be as plain char, hence
  // the unsigned parameter.
  std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::tolower(c); });
  // rfind with position 0 tests just the beginning. "DE" becomes "de" and matches there; "C:de_DE"
  // becomes "c:de_de" and matches through "de_" at index 2.
  return value.rfind("de", 0) == 0 || value.find("de_") != std::string::npos ? "de" : "en";
}

std::string menu_language_for(std::string_view lang) {
  if (lang == "de" || lang == "en") return std::string(lang);
  return detect_menu_language();
}

std::optional<std::string> build_app_menu(GtkApplication* application, std::string_view lang) {
  // Checked before anything is touched, so a refused call leaves bar, shortcuts and Dock title as
  // they were.
  if (!application || !g_application_get_is_registered(G_APPLICATION(application))) {
    return "the menu bar needs a running application";
  }
  GMenuModel* model = build_menu_model(lang);
  gtk_application_set_menubar(application, model);
  g_object_unref(model);
  for (const SubmenuSpec& submenu : menu_table()) {
    for (const MenuItemSpec& item : submenu.items) {
      if (!item.id || !item.shortcut) continue;
      const std::string action = std::string("app.") + item.id;
      const std::string accelerator = gtk_accelerator(item.shortcut);
      const char* accels[] = {accelerator.c_str(), nullptr};
      // Replaces the action's earlier shortcuts, so a rebuild does not pile them up.
      gtk_application_set_accels_for_action(application, action.c_str(), accels);
    }
  }
  install_dock_menu(new_window_title(lang));
  return std::nullopt;
}

void install_dock_menu(std::string_view title) {
  // The bridge gets a C string, which would end at the first NUL and show a cut title.
  if (bridge::nul_byte_error(title)) return;
  const std::string copy(title);
  tx_install_dock_menu(copy.c_str(), on_dock_new_window);
}

void install_menu_actions(GtkApplication* application, AppHandle& app) {
  for (const SubmenuSpec& submenu : menu_table()) {
    for (const MenuItemSpec& item : submenu.items) {
      if (item.id) add_action(application, new ActionTarget{application, &app, item.id, item.standard});
    }
  }
  GSimpleAction* dock = g_simple_action_new(kDockNewWindowAction, nullptr);
  // Passes no handle, unlike the other actions. The plus turns the lambda into a plain function
  // pointer, which G_CALLBACK can cast.
  g_signal_connect(dock, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer) { bridge::choose_dock_item(); }),
                   nullptr);
  g_action_map_add_action(G_ACTION_MAP(application), G_ACTION(dock));
  g_object_unref(dock);
}

CommandResult set_menu_language_command(const CommandArgs& args, const CommandContext& context) {
  // The cast gives null for a handle that is not a ShellApp; build_app_menu then answers with its
  // error.
  auto* shell = dynamic_cast<webview::ShellApp*>(context.app);
  const auto error = build_app_menu(shell ? shell->gtk_application() : nullptr, menu_language_for(args.text("lang")));
  if (error) return CommandError{*error};
  return nullptr;
}

}  // namespace tandemix
