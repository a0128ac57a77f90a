#pragma once
// What the preview window shows, for tests. Main thread only.

#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <vector>

namespace tandemix::bridge {

struct QuickLookView {
  bool visible = false;
  bool loading = false;            // the file is still being read; nothing is drawn yet
  std::vector<std::string> paths;  // the list it was last given
  std::string title;
  std::optional<std::string> text;  // the text shown, when a text file is shown
  std::string caption;              // the lines under an icon
  int width = 0, height = 0;  // of the picture or icon shown
};

QuickLookView quick_look_view();

// The preview window; null before its first use.
GtkWindow* quick_look_window();

}  // namespace tandemix::bridge
