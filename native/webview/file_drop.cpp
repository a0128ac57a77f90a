// Files dragged from other programs onto a window arrive at its page as the shell's events
// "shell://drag-enter", "shell://drag-over", "shell://drag-leave" and "shell://drop", with
// positions in physical pixels. The web view's own drop handling is bypassed for such drags.
#include "webview/shell_app_impl.h"

namespace tandemix::webview {

namespace {


nlohmann::json position(AppWindow* w) { return {{"x", w->drag_x}, {"y", w->drag_y}}; }

void remember_position(AppWindow* w, int x, int y) {
  int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w->view));
  w->drag_x = x * scale;
  w->drag_y = y * scale;
}

GdkAtom uri_list_target(GtkWidget* widget, GdkDragContext* context) {
  GdkAtom wanted = gdk_atom_intern_static_string("text/uri-list");
  for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next)
    if (GDK_POINTER_TO_ATOM(t->data) == wanted) return wanted;
  return GDK_NONE;
}

gboolean on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
  auto* w = static_cast<AppWindow*>(data);
  GdkAtom target = uri_list_target(widget, context);
  if (target == GDK_NONE) return FALSE;  // not files: the web view handles it
  remember_position(w, x, y);
  if (!w->drag_inside) {
    w->drag_inside = true;
    w->drop_requested = false;
    w->drag_paths.clear();
    w->drag_data_requested = true;
    gtk_drag_get_data(widget, context, target, time);  // drag-enter follows with the paths
  } else if (!w->drag_data_requested) {
    w->app->self->emit_to(w->label, "shell://drag-over", {{"paths", w->drag_paths}, {"position", position(w)}});
  }
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

// The window may have closed before the idle runs: it is looked up again by its label.
struct PendingLeave {
  ShellApp::Impl* app;
  std::string label;
};

gboolean emit_leave_if_no_drop(gpointer data) {
  auto* pending = static_cast<PendingLeave*>(data);
  AppWindow* w = pending->app->find_window(pending->label);
  if (w && !w->drop_requested && !w->drag_inside) w->app->self->emit_to(w->label, "shell://drag-leave", nullptr);
  delete pending;
  return G_SOURCE_REMOVE;
}

void on_drag_leave(GtkWidget*, GdkDragContext*, guint, gpointer data) {
  auto* w = static_cast<AppWindow*>(data);
  if (!w->drag_inside) return;
  w->drag_inside = false;
  // GTK sends "leave" right before "drop" too; decide once the drop had its chance.
  g_idle_add(emit_leave_if_no_drop, new PendingLeave{w->app, w->label});
}

gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
  auto* w = static_cast<AppWindow*>(data);
  GdkAtom target = uri_list_target(widget, context);
  if (target == GDK_NONE) return FALSE;
  remember_position(w, x, y);
  w->drop_requested = true;
  gtk_drag_get_data(widget, context, target, time);
  return TRUE;
}

std::vector<std::string> paths_of(GtkSelectionData* selection) {
  std::vector<std::string> paths;
  gchar** uris = gtk_selection_data_get_uris(selection);
  for (gchar** u = uris; u && *u; ++u) {
    gchar* path = g_filename_from_uri(*u, nullptr, nullptr);
    if (path) paths.emplace_back(path);
    g_free(path);
  }
  g_strfreev(uris);
  return paths;
}

void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* selection,
                           guint, guint time, gpointer data) {
  auto* w = static_cast<AppWindow*>(data);
  if (!w->drag_data_requested && !w->drop_requested) return;
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  w->drag_paths = paths_of(selection);
  if (w->drop_requested) {
    w->app->self->emit_to(w->label, "shell://drop", {{"paths", w->drag_paths}, {"position", position(w)}});
    gtk_drag_finish(context, !w->drag_paths.empty(), FALSE, time);
    w->drop_requested = false;
    w->drag_data_requested = false;
    w->drag_inside = false;
    return;
  }
  w->drag_data_requested = false;
  w->app->self->emit_to(w->label, "shell://drag-enter", {{"paths", w->drag_paths}, {"position", position(w)}});
}

}  // namespace

void install_file_drop(AppWindow* window) {
  GtkWidget* view = GTK_WIDGET(window->view);
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), window);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_drag_leave), window);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), window);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), window);
}

}  // namespace tandemix::webview
