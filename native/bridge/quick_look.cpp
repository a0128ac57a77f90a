// tx_quick_look: a small preview window in place of the system's preview panel. It shows the
// picture of the first file when gdk-pixbuf can read it, else its large icon; Escape or Space
// hides it, and so does the window manager's close. It belongs to no application, so it never
// keeps the program running, and no page event reaches it. The file is read and decoded on the
// blocking pool, as the preview pane reads it: only a regular file, within the pane's pixel
// limit; the window shows at once and takes the picture when it comes.
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdint>
#include <memory>

#include "bridge/bridge_call.h"
#include "bridge/icon_render.h"
#include "bridge/main_thread.h"
#include "bridge/quick_look_state.h"
#include "bridge/tx_bridge.h"
#include "platform/blocking_pool.h"
#include "platform/thumbnailer.h"

namespace tandemix::bridge {

namespace {

constexpr int kMaxWidth = 1024, kMaxHeight = 768;
constexpr int kIconSize = 256;

// Main thread only. The window lives until the process ends.
struct QuickLook {
  GtkWidget* window = nullptr;
  GtkWidget* image = nullptr;
  std::vector<std::string> paths;
  std::uint64_t load = 0;  // the number of the newest load; older answers are dropped
  bool loading = false;
};

QuickLook& preview() {
  static auto* q = new QuickLook();
  return *q;
}

struct IconUnref {
  void operator()(GIcon* icon) const { g_object_unref(icon); }
};

// What a load found, handed from the pool to the main thread.
struct Loaded {
  PictureRef picture;                        // none when the file gives no picture
  std::unique_ptr<GIcon, IconUnref> icon;    // in its place
};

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

// Pool thread: the picture scaled down to fit, or what is needed to draw the large icon.
std::shared_ptr<Loaded> read_preview(const std::string& path) {
  auto loaded = std::make_shared<Loaded>();
  if (const Result<int> source = open_picture_source(path)) {
    if (auto picture = fitted_picture(source.value(), kMaxWidth, kMaxHeight)) {
      loaded->picture = std::move(picture.value());
    }
    close(source.value());
  }
  if (!loaded->picture) loaded->icon.reset(icon_for_path(path));
  return loaded;
}

void show_loaded(std::uint64_t load, const Loaded& loaded) {
  QuickLook& q = preview();
  if (load != q.load) return;  // the window has moved on to another file
  q.loading = false;
  GdkPixbuf* drawn = loaded.picture ? GDK_PIXBUF(g_object_ref(loaded.picture.get()))
                                    : loaded.icon ? render_icon(loaded.icon.get(), kIconSize) : nullptr;
  gtk_image_set_from_pixbuf(GTK_IMAGE(q.image), drawn);
  if (drawn) g_object_unref(drawn);
  gtk_window_resize(GTK_WINDOW(q.window), 1, 1);  // shrink to the new content
}

void load(QuickLook& q) {
  const std::string& first = q.paths.front();
  gchar* name = g_filename_display_basename(first.c_str());
  gtk_window_set_title(GTK_WINDOW(q.window), name);
  g_free(name);
  gtk_image_clear(GTK_IMAGE(q.image));  // not the previous file's picture under this title
  q.loading = true;
  const std::uint64_t number = ++q.load;
  blocking_pool().submit([path = first, number] {
    std::shared_ptr<Loaded> loaded = read_preview(path);
    post_to_main([loaded, number] { show_loaded(number, *loaded); });
  });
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
  view.loading = q.loading;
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
