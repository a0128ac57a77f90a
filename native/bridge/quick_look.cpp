// tx_quick_look: a small preview window in place of the system's preview panel. It shows the
// picture of the first file when gdk-pixbuf can read it, else its large icon; Escape or Space
// hides it, and so does the window manager's close. It belongs to no application, so it never
// keeps the program running, and no page event reaches it.
#include <gtk/gtk.h>

#include <algorithm>
#include <memory>

#include "bridge/bridge_call.h"
#include "bridge/icon_render.h"
#include "bridge/main_thread.h"
#include "bridge/quick_look_state.h"
#include "bridge/tx_bridge.h"

namespace tandemix::bridge {

namespace {

constexpr int kMaxWidth = 1024, kMaxHeight = 768;
constexpr int kIconSize = 256;

// Main thread only. The window lives until the process ends.
struct QuickLook {
  GtkWidget* window = nullptr;
  GtkWidget* image = nullptr;
  std::vector<std::string> paths;
};

QuickLook& preview() {
  static auto* q = new QuickLook();
  return *q;
}

gboolean on_key(GtkWidget* window, GdkEventKey* event, gpointer) {
  if (event->keyval == GDK_KEY_Escape || event->keyval == GDK_KEY_space) {
    gtk_widget_hide(window);
    return TRUE;
  }
  return FALSE;
}

// The window manager's close only hides it; the next call shows it again.
gboolean on_delete(GtkWidget* window, GdkEvent*, gpointer) {
  gtk_widget_hide(window);
  return TRUE;
}

void create_window(QuickLook& q) {
  q.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_type_hint(GTK_WINDOW(q.window), GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_position(GTK_WINDOW(q.window), GTK_WIN_POS_CENTER);
  q.image = gtk_image_new();
  gtk_container_set_border_width(GTK_CONTAINER(q.window), 12);
  gtk_container_add(GTK_CONTAINER(q.window), q.image);
  g_signal_connect(q.window, "key-press-event", G_CALLBACK(on_key), nullptr);
  g_signal_connect(q.window, "delete-event", G_CALLBACK(on_delete), nullptr);
}

// The picture scaled down to fit, or the large icon when gdk-pixbuf cannot read the file.
GdkPixbuf* picture_of(const std::string& path) {
  if (GdkPixbuf* picture = gdk_pixbuf_new_from_file(path.c_str(), nullptr)) {
    const int w = gdk_pixbuf_get_width(picture), h = gdk_pixbuf_get_height(picture);
    const double scale = std::min({1.0, double(kMaxWidth) / w, double(kMaxHeight) / h});
    if (scale >= 1.0) return picture;
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(picture, std::max(1, int(w * scale)),
                                                std::max(1, int(h * scale)), GDK_INTERP_BILINEAR);
    g_object_unref(picture);
    return scaled;
  }
  GIcon* icon = icon_for_path(path);
  GdkPixbuf* drawn = render_icon(icon, kIconSize);
  g_object_unref(icon);
  return drawn;
}

void load(QuickLook& q) {
  const std::string& first = q.paths.front();
  gchar* name = g_filename_display_basename(first.c_str());
  gtk_window_set_title(GTK_WINDOW(q.window), name);
  g_free(name);
  GdkPixbuf* picture = picture_of(first);
  gtk_image_set_from_pixbuf(GTK_IMAGE(q.image), picture);
  if (picture) g_object_unref(picture);
  gtk_window_resize(GTK_WINDOW(q.window), 1, 1);  // shrink to the new content
}

void show_or_toggle(std::vector<std::string> paths) {
  QuickLook& q = preview();
  if (!q.window) create_window(q);
  if (gtk_widget_get_visible(q.window)) {
    if (q.paths == paths) {
      gtk_widget_hide(q.window);
      return;
    }
    q.paths = std::move(paths);
    load(q);
    return;
  }
  q.paths = std::move(paths);
  load(q);
  gtk_widget_show_all(q.window);
  gtk_window_present(GTK_WINDOW(q.window));
}

}  // namespace

QuickLookView quick_look_view() {
  const QuickLook& q = preview();
  QuickLookView view;
  if (!q.window) return view;
  view.visible = gtk_widget_get_visible(q.window);
  view.paths = q.paths;
  if (const char* title = gtk_window_get_title(GTK_WINDOW(q.window))) view.title = title;
  if (gtk_image_get_storage_type(GTK_IMAGE(q.image)) == GTK_IMAGE_PIXBUF) {
    GdkPixbuf* shown = gtk_image_get_pixbuf(GTK_IMAGE(q.image));
    view.width = gdk_pixbuf_get_width(shown);
    view.height = gdk_pixbuf_get_height(shown);
  }
  return view;
}

GtkWindow* quick_look_window() {
  return preview().window ? GTK_WINDOW(preview().window) : nullptr;
}

}  // namespace tandemix::bridge

extern "C" void tx_quick_look(const char* const* paths, int32_t count) {
  using namespace tandemix::bridge;
  if (!paths || count <= 0) return;
  std::vector<std::string> list;
  for (int32_t i = 0; i < count; ++i) {
    if (paths[i] && *paths[i]) list.emplace_back(paths[i]);
  }
  if (list.empty()) return;
  run_on_main_and_wait([list = std::move(list)]() mutable {
    // Nothing is reported from here: a failure leaves the window as it was.
    Outcome ignored;
    guarded(ignored, TX_EXCEPTION, [&] { show_or_toggle(std::move(list)); });
  });
}
