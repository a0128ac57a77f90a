#pragma once
// The menu's About box: the program's name, version, author, copyright and licence, the same the
// page's about box and the licence file name.

#include <gtk/gtk.h>

namespace tandemix {

// The rights holder named by the about boxes and LICENSE.
inline constexpr const char* kAuthors = "The Tandemix authors";

// A new About box for `parent` (may be null), not shown yet.
GtkWidget* new_about_dialog(GtkWindow* parent);

}  // namespace tandemix
