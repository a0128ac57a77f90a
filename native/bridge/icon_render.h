#pragma once
// Drawing a file's icon from the desktop's icon theme: shared by the PNG renderer and the
// preview window.

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

#include <string>

namespace tandemix::bridge {

// The icon of what is at the path (links followed); a desktop entry's is its application's icon;
// for a path that cannot be read, the icon of the type its name suggests. A new reference. Any
// thread (GIO only): it may read the start of a regular file, which may wait as long as the
// file's drive does.
GIcon* icon_for_path(const std::string& path);

// The icon at size x size pixels, centred on a transparent square; "text-x-generic" when the
// theme lacks the icon. A new reference, or null when the theme has neither. Main thread only.
GdkPixbuf* render_icon(GIcon* icon, int size);

}  // namespace tandemix::bridge
