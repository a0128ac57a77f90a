// tx_quick_look: a small preview window in place of the system's preview panel. It shows the
// beginning of a text file as the preview pane reads it, the picture of a file gdk-pixbuf can
// read, and for anything else the large icon with the name, size and kind. Escape or Space hides
// it, and so does the window manager's close. It belongs to no application, so it never keeps the
// program running, and no page event reaches it. The file is read on the blocking pool with the
// preview pane's limits (only a regular file is decoded as a picture, within the pane's pixel
// limit); the window shows at once and takes the content when it comes.
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

#include "bridge/bridge_call.h"
#include "bridge/icon_render.h"
#include "bridge/main_thread.h"
#include "bridge/quick_look_state.h"
#include "bridge/tx_bridge.h"
#include "core/previews.h"
#include "platform/blocking_pool.h"
#include "platform/thumbnailer.h"

namespace tandemix::bridge {

namespace {

constexpr int kMaxWidth = 1024, kMaxHeight = 768;
constexpr int kIconSize = 256;
constexpr int kTextWidth = 720, kTextHeight = 480;

// Main thread only. The window lives until the process ends.
struct QuickLook {
  GtkWidget* window = nullptr;
  GtkWidget* image = nullptr;
  GtkWidget* caption = nullptr;      // name, size and kind under an icon
  GtkWidget* text_scroll = nullptr;  // holds text_view
  GtkWidget* text_view = nullptr;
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

// What a load found, handed from the pool to the main thread: the text, else the picture, else
// the icon with its caption.
struct Loaded {
  std::optional<std::string> text;
  PictureRef picture;
  std::unique_ptr<GIcon, IconUnref> icon;
  std::string caption;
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
  gtk_container_set_border_width(GTK_CONTAINER(q.window), 12);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  q.image = gtk_image_new();
  q.caption = gtk_label_new(nullptr);
  gtk_label_set_justify(GTK_LABEL(q.caption), GTK_JUSTIFY_CENTER);
  gtk_label_set_selectable(GTK_LABEL(q.caption), TRUE);
  q.text_view = gtk_text_view_new();
  gtk_text_view_set_editable(GTK_TEXT_VIEW(q.text_view), FALSE);
  gtk_text_view_set_monospace(GTK_TEXT_VIEW(q.text_view), TRUE);
  q.text_scroll = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_min_content_width(GTK_SCROLLED_WINDOW(q.text_scroll), kTextWidth);
  gtk_scrolled_window_set_min_content_height(GTK_SCROLLED_WINDOW(q.text_scroll), kTextHeight);
  gtk_container_add(GTK_CONTAINER(q.text_scroll), q.text_view);
  gtk_box_pack_start(GTK_BOX(box), q.image, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), q.caption, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), q.text_scroll, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(q.window), box);
  gtk_widget_show_all(box);
  gtk_widget_hide(q.caption);
  gtk_widget_hide(q.text_scroll);
  gtk_widget_set_no_show_all(box, TRUE);  // which part shows is the load's choice
  g_signal_connect(q.window, "key-press-event", G_CALLBACK(on_key), nullptr);
  g_signal_connect(q.window, "delete-event", G_CALLBACK(on_delete), nullptr);
}

// Name, size and kind as the desktop names the kind ("PDF document"); no size for a folder.
std::string caption_of(const std::string& path, const Result<PreviewInfo>& info) {
  gchar* name = g_filename_display_basename(path.c_str());
  std::string caption = name;
  g_free(name);
  if (info && !info.value().is_dir) {
    gchar* size = g_format_size(info.value().size);
    caption += std::string("\n") + size;
    g_free(size);
  }
  GFile* file = g_file_new_for_path(path.c_str());
  GFileInfo* found = g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
  g_object_unref(file);
  if (found) {
    if (const char* type = g_file_info_get_content_type(found)) {
      gchar* kind = g_content_type_get_description(type);
      caption += std::string("\n") + kind;
      g_free(kind);
    }
    g_object_unref(found);
  }
  return caption;
}

// Pool thread: the text of a text file as the preview pane reads it, else the picture scaled
// down to fit, else what is needed to draw the large icon and its caption.
std::shared_ptr<Loaded> read_preview(const std::string& path) {
  auto loaded = std::make_shared<Loaded>();
  const Result<PreviewInfo> info = preview_info(path);
  if (info && info.value().kind == "text") {
    if (Result<std::string> text = read_text_preview(path, kPreviewTextBytes)) {
      loaded->text = std::move(text.value());
      return loaded;
    }
  }
  if (const Result<int> source = open_picture_source(path)) {
    if (auto picture = fitted_picture(source.value(), kMaxWidth, kMaxHeight)) {
      loaded->picture = std::move(picture.value());
    }
    close(source.value());
  }
  if (loaded->picture) return loaded;
  loaded->icon.reset(icon_for_path(path));
  loaded->caption = caption_of(path, info);
  return loaded;
}

void show_text(QuickLook& q, std::string text) {
  // A text buffer takes no NUL character; the preview pane shows none either.
  std::replace(text.begin(), text.end(), '\0', ' ');
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(q.text_view));
  gtk_text_buffer_set_text(buffer, text.data(), static_cast<gint>(text.size()));
  GtkTextIter start;
  gtk_text_buffer_get_start_iter(buffer, &start);
  gtk_text_buffer_place_cursor(buffer, &start);
  gtk_widget_hide(q.image);
  gtk_widget_hide(q.caption);
  gtk_widget_show(q.text_scroll);
}

void show_drawn(QuickLook& q, GdkPixbuf* drawn, const std::string& caption) {
  gtk_image_set_from_pixbuf(GTK_IMAGE(q.image), drawn);
  gtk_label_set_text(GTK_LABEL(q.caption), caption.c_str());
  gtk_widget_show(q.image);
  gtk_widget_set_visible(q.caption, !caption.empty());
  gtk_widget_hide(q.text_scroll);
}

void show_loaded(std::uint64_t load, Loaded& loaded) {
  QuickLook& q = preview();
  if (load != q.load) return;  // the window has moved on to another file
  q.loading = false;
  if (loaded.text) {
    show_text(q, std::move(*loaded.text));
  } else {
    GdkPixbuf* drawn = loaded.picture ? GDK_PIXBUF(g_object_ref(loaded.picture.get()))
                                      : loaded.icon ? render_icon(loaded.icon.get(), kIconSize) : nullptr;
    show_drawn(q, drawn, loaded.caption);
    if (drawn) g_object_unref(drawn);
  }
  gtk_window_resize(GTK_WINDOW(q.window), 1, 1);  // shrink to the new content
}

void load(QuickLook& q) {
  const std::string& first = q.paths.front();
  gchar* name = g_filename_display_basename(first.c_str());
  gtk_window_set_title(GTK_WINDOW(q.window), name);
  g_free(name);
  // Not the previous file's content under this title.
  gtk_image_clear(GTK_IMAGE(q.image));
  gtk_label_set_text(GTK_LABEL(q.caption), "");
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(q.text_view)), "", 0);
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
  if (gtk_widget_get_visible(q.text_scroll)) {
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(q.text_view));
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
    view.text = text;
    g_free(text);
  }
  if (gtk_widget_get_visible(q.caption)) view.caption = gtk_label_get_text(GTK_LABEL(q.caption));
  if (gtk_widget_get_visible(q.image) && gtk_image_get_storage_type(GTK_IMAGE(q.image)) == GTK_IMAGE_PIXBUF) {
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
