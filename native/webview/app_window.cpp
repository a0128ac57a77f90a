// Creating a window: GTK window, web view with its own content manager (so a bridge message tells
// which window sent it), the bridge script, policies, drops, and the page.
#include "webview/bridge_script.h"
#include "webview/shell_app_impl.h"

namespace tandemix::webview {

namespace {

void on_window_destroy(GtkWidget*, gpointer data) {
  auto* window = static_cast<AppWindow*>(data);
  // The view and its content manager may outlive the window for a moment (WebKit keeps
  // references); nothing of theirs may reach the record freed below.
  g_signal_handlers_disconnect_by_data(window->view, window);
  g_signal_handlers_disconnect_by_data(window->content, window);
  window->app->forget_window(window);
}

// GTK gives a window's menu accelerators a key before its focused widget. The page must see every
// key first (Ctrl+W closes a tab there, not the window), so the web view gets the press; it hands
// back, through a second press event, each key the page left alone, and only then do the menus
// get it. Always stopping here keeps GTK's own handler from giving the web view the key twice.
// The menu-bar key is the exception: it goes on to the menu bar's own handler.
gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer data) {
  if (opens_menu_bar(static_cast<AppWindow*>(data), event)) return FALSE;
  // The page reads the Super key as metaKey, which the web view takes from the Meta modifier
  // only; Super+T is a key of the page.
  if (event->state & GDK_SUPER_MASK) event->state = GdkModifierType(event->state | GDK_META_MASK);
  GtkWindow* window = GTK_WINDOW(widget);
  if (!gtk_window_propagate_key_event(window, event)) gtk_window_activate_key(window, event);
  return TRUE;
}

}  // namespace

AppWindow* ShellApp::Impl::create_window(const std::string& label) {
  auto owned = std::make_unique<AppWindow>();
  AppWindow* w = owned.get();
  w->label = label;
  w->app = this;
  const WindowSettings& s = config.main_window;

  w->window = gtk_application_window_new(gtk_app);
  // The window's own copy of the menus would appear only in windows opened after the menus were
  // set, and would not follow a language change: the bar below stands in for it.
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(w->window), FALSE);
  gtk_window_set_title(GTK_WINDOW(w->window), s.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(w->window), s.width, s.height);
  gtk_window_set_position(GTK_WINDOW(w->window), GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(GTK_WINDOW(w->window), s.resizable);
  GdkGeometry hints{};
  hints.min_width = s.min_width;
  hints.min_height = s.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(w->window), nullptr, &hints, GDK_HINT_MIN_SIZE);

  w->content = webkit_user_content_manager_new();
  w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW,
                                         "web-context", web_context,
                                         "user-content-manager", w->content,
                                         "is-controlled-by-automation", config.automation ? TRUE : FALSE,
                                         nullptr));
  g_object_unref(w->content);  // the view holds it
  WebKitSettings* settings = webkit_web_view_get_settings(w->view);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);

  install_bridge(w);
  install_navigation_policy(w);
  install_window_events(w);
  if (s.file_drop) install_file_drop(w);

  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  w->menu_bar = new_window_menu_bar(this);
  gtk_box_pack_start(GTK_BOX(column), w->menu_bar, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), GTK_WIDGET(w->view), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(w->window), column);
  g_signal_connect(w->window, "destroy", G_CALLBACK(on_window_destroy), w);
  g_signal_connect(w->window, "key-press-event", G_CALLBACK(on_key_press), w);
  windows.push_back(std::move(owned));

  std::string url = std::string(kAppOrigin) + "/" + s.page;
  webkit_web_view_load_uri(w->view, url.c_str());
  gtk_widget_show_all(w->window);
  gtk_widget_grab_focus(GTK_WIDGET(w->view));  // the page's keys work at once
  gtk_window_present(GTK_WINDOW(w->window));
  return w;
}

}  // namespace tandemix::webview
