/*
 * Finds the icon for a path and draws it as a square pixbuf, in two steps a caller can run on
 * different threads. icon_for_path tries a desktop entry's own icon, then the one GIO reports for
 * the file, then one guessed from the name. render_icon looks the result up in the theme, with a
 * generic icon as fallback, and fits it to the square.
 */
#include "bridge/icon_render.h"

#include <gio/gdesktopappinfo.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <string_view>

namespace tandemix::bridge {

namespace {

// The screen's theme; without a display (benchmarks, tools) a theme of our own, so icons can be
// drawn headless.
GtkIconTheme* icon_theme() {
  if (gdk_screen_get_default()) return gtk_icon_theme_get_default();
  static GtkIconTheme* own = [] {
    GtkIconTheme* theme = gtk_icon_theme_new();
    gtk_icon_theme_set_custom_theme(theme, "Adwaita");
    return theme;
  }();
  return own;
}

// Takes over the reference to info. A failed lookup and a failed load both come out as null, so
// render_icon needs one check for either.
GdkPixbuf* load(GtkIconInfo* info) {
  if (!info) return nullptr;
  GdkPixbuf* pixbuf = gtk_icon_info_load_icon(info, nullptr);
  g_object_unref(info);
  return pixbuf;
}

GdkPixbuf* centred(GdkPixbuf* icon, int size) {
  GdkPixbuf* canvas = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, size, size);
  if (!canvas) throw std::bad_alloc();
  // A new pixbuf's pixels are not initialised, so the margins around the icon must be cleared
  // first.
  gdk_pixbuf_fill(canvas, 0x00000000);
  const int width = gdk_pixbuf_get_width(icon), height = gdk_pixbuf_get_height(icon);
  // Shrinks but never enlarges: 48x24 in a 32 square gets scale 2/3, so 32x16 at (0, 8); 16x16
  // keeps its size at (8, 8).
  const double scale = std::min({1.0, double(size) / width, double(size) / height});
  // A very thin icon could round to nothing: 256x1 in a 32 square has a height of 0.125, which is
  // raised to 1.
  const int w = std::max(1, int(std::lround(width * scale)));
  const int h = std::max(1, int(std::lround(height * scale)));
  const int x = (size - w) / 2, y = (size - h) / 2;
  gdk_pixbuf_composite(icon, canvas, x, y, w, h, x, y, scale, scale, GDK_INTERP_BILINEAR, 255);
  return canvas;
}

}  // namespace

GIcon* icon_for_path(const std::string& path) {
  // A desktop entry stands for its application, as the open-with list shows it.
  constexpr std::string_view kEntry = ".desktop";
  // Only a regular file is read as one: a named pipe of that name would block the reader.
  struct stat st {};
  if (path.size() > kEntry.size() && path.compare(path.size() - kEntry.size(), kEntry.size(), kEntry) == 0 &&
      stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    if (GDesktopAppInfo* app = g_desktop_app_info_new_from_filename(path.c_str())) {
      GIcon* own = g_app_info_get_icon(G_APP_INFO(app));
      // The icon is only borrowed from app, so it needs a reference of its own before app is
      // released.
      GIcon* icon = own ? G_ICON(g_object_ref(own)) : nullptr;
      g_object_unref(app);
      if (icon) return icon;
    }
  }
  GFile* file = g_file_new_for_path(path.c_str());
  GFileInfo* info = g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_ICON, G_FILE_QUERY_INFO_NONE,
                                      nullptr, nullptr);
  g_object_unref(file);
  GIcon* icon = nullptr;
  if (info) {
    if (GIcon* own = g_file_info_get_icon(info)) icon = G_ICON(g_object_ref(own));
    g_object_unref(info);
  }
  // Reached when the query failed or named no icon. The guess gets no file data, only the name, so
  // it also works for a path that does not exist.
  if (!icon) {
    gchar* type = g_content_type_guess(path.c_str(), nullptr, 0, nullptr);
    icon = g_content_type_get_icon(type);
    g_free(type);
  }
  return icon;
}

GdkPixbuf* render_icon(GIcon* icon, int size) {
  GtkIconTheme* theme = icon_theme();
  constexpr auto kFlags = GTK_ICON_LOOKUP_FORCE_SIZE;
  GdkPixbuf* pixbuf = load(gtk_icon_theme_lookup_by_gicon(theme, icon, size, kFlags));
  if (!pixbuf) pixbuf = load(gtk_icon_theme_lookup_icon(theme, "text-x-generic", size, kFlags));
  if (!pixbuf) return nullptr;
  GdkPixbuf* square = centred(pixbuf, size);
  g_object_unref(pixbuf);
  return square;
}

}  // namespace tandemix::bridge
