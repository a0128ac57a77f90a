// The menu bar inside each window, for desktops that do not show an application's menus
// themselves (GtkSettings "gtk-shell-shows-menubar" false: openbox, Xfce, KDE, GNOME). Every
// window's bar is built once from one model whose only section is the application's current menu
// bar, so a menu rebuilt in another language shows at once in every window.
#include "webview/shell_app_impl.h"

namespace tandemix::webview {

namespace {

bool shell_shows_menus() {
  GtkSettings* settings = gtk_settings_get_default();
  gboolean shown = FALSE;
  if (settings) g_object_get(settings, "gtk-shell-shows-menubar", &shown, nullptr);
  return shown;
}

// While the desktop leaves the menus to the window and there is a menu to show.
bool bars_shown(ShellApp::Impl* app) {
  return !shell_shows_menus() && g_menu_model_get_n_items(G_MENU_MODEL(app->menu_bar_model)) > 0;
}

void update_visibility(ShellApp::Impl* app) {
  const bool visible = bars_shown(app);
  for (auto& w : app->windows)
    if (w->menu_bar) gtk_widget_set_visible(w->menu_bar, visible);
}

void on_application_menubar(GObject*, GParamSpec*, gpointer data) {
  auto* app = static_cast<ShellApp::Impl*>(data);
  GMenu* model = app->menu_bar_model;
  if (g_menu_model_get_n_items(G_MENU_MODEL(model)) > 0) g_menu_remove(model, 0);
  if (GMenuModel* menubar = gtk_application_get_menubar(app->gtk_app)) g_menu_append_section(model, nullptr, menubar);
  update_visibility(app);
}

void on_shell_shows_menus(GObject*, GParamSpec*, gpointer data) { update_visibility(static_cast<ShellApp::Impl*>(data)); }

}  // namespace

void install_menu_bar_model(ShellApp::Impl* app) {
  app->menu_bar_model = g_menu_new();
  g_signal_connect(app->gtk_app, "notify::menubar", G_CALLBACK(on_application_menubar), app);
  if (GtkSettings* settings = gtk_settings_get_default())
    app->shell_menus_handler =
        g_signal_connect(settings, "notify::gtk-shell-shows-menubar", G_CALLBACK(on_shell_shows_menus), app);
  on_application_menubar(nullptr, nullptr, app);
}

void uninstall_menu_bar_model(ShellApp::Impl* app) {
  // The settings outlive the shell; nothing of theirs may reach it afterwards.
  if (app->shell_menus_handler) g_signal_handler_disconnect(gtk_settings_get_default(), app->shell_menus_handler);
  app->shell_menus_handler = 0;
  if (app->menu_bar_model) g_object_unref(app->menu_bar_model);
  app->menu_bar_model = nullptr;
}

GtkWidget* new_window_menu_bar(ShellApp::Impl* app) {
  GtkWidget* bar = gtk_menu_bar_new_from_model(G_MENU_MODEL(app->menu_bar_model));
  // Its visibility is ours to set, not the window's show_all.
  gtk_widget_set_no_show_all(bar, TRUE);
  gtk_widget_set_visible(bar, bars_shown(app));
  return bar;
}

bool opens_menu_bar(AppWindow* window, GdkEventKey* event) {
  if (!window->menu_bar || !gtk_widget_get_visible(window->menu_bar)) return false;
  gchar* accel = nullptr;
  g_object_get(gtk_widget_get_settings(window->window), "gtk-menu-bar-accel", &accel, nullptr);
  guint key = 0;
  GdkModifierType mods = GdkModifierType(0);
  if (accel && *accel) gtk_accelerator_parse(accel, &key, &mods);
  g_free(accel);
  if (key == 0) return false;
  const GdkModifierType held = GdkModifierType(event->state & gtk_accelerator_get_default_mod_mask());
  return gdk_keyval_to_lower(event->keyval) == gdk_keyval_to_lower(key) && held == mods;
}

}  // namespace tandemix::webview
