/*
 * Holds the lists of shell operations and decides whether a window may call one.
 * permission_catalogue returns the default set of each family; window_capability flattens these
 * into one list of family and operation pairs and adds the extra window permissions.
 * capability_allows then answers a request from that list: the window's label must match a pattern
 * and the pair must be listed. Adding a name to a default set therefore also grants it to the
 * program's windows.
 */
#include "config/grants.h"

#include <algorithm>

namespace tandemix::config {
namespace {

// The window family's default set; the three setters below it are granted separately.
const char* const kWindowDefaults[] = {
    "activity_name",     "available_monitors",
    "current_monitor",   "cursor_position",
    "get_all_windows",   "inner_position",
    "inner_size",        "internal_toggle_maximize",
    "is_always_on_top",  "is_closable",
    "is_decorated",      "is_enabled",
    "is_focused",        "is_fullscreen",
    "is_maximizable",    "is_maximized",
    "is_minimizable",    "is_minimized",
    "is_resizable",      "is_visible",
    "monitor_from_point", "outer_position",
    "outer_size",        "primary_monitor",
    "scale_factor",      "scene_identifier",
    "theme",             "title",
};

// Window permissions granted on top of the default set: the geometry and title reads the page
// relies on (already in the default set) and the three setters the default set leaves out.
const char* const kWindowExtras[] = {"inner_size", "outer_size", "inner_position", "outer_position",
                                     "scale_factor", "title", "set_size", "set_position", "set_title"};

// Turns a braced list of literals into owned strings, so the catalogue entries can be written
// compactly.
std::vector<std::string> list(std::initializer_list<const char*> names) {
  return std::vector<std::string>(names.begin(), names.end());
}

// Compares family and operation together, so "new" under both image and menu stays as two entries.
// The scan is linear, and the first occurrence keeps its place.
void add_once(std::vector<Operation>& ops, const std::string& family, const std::string& operation) {
  Operation op{family, operation};
  if (std::find(ops.begin(), ops.end(), op) == ops.end()) ops.push_back(std::move(op));
}

}  // namespace

std::vector<PermissionFamily> permission_catalogue() {
  std::vector<PermissionFamily> families;
  families.push_back({"app", list({"bundle_type", "identifier", "name", "register_listener", "remove_listener",
                                   "supports_multiple_windows", "version", "shell_version"})});
  families.push_back({"event", list({"emit", "emit_to", "listen", "unlisten"})});
  families.push_back({"image", list({"from_bytes", "from_path", "new", "rgba", "size"})});
  families.push_back(
      {"menu", list({"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
                     "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
                     "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
                     "set_checked", "set_enabled", "set_icon", "set_text", "text"})});
  families.push_back({"path", list({"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
                                    "resolve_directory"})});
  families.push_back({"resources", list({"close"})});
  families.push_back({"tray", list({"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
                                    "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
                                    "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"})});
  families.push_back(
      {"webview", list({"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"})});
  // Comes from the array above; the setters in kWindowExtras are deliberately not part of this
  // set, and window_capability adds them.
  families.push_back({"window", std::vector<std::string>(std::begin(kWindowDefaults), std::end(kWindowDefaults))});
  families.push_back({"updater", list({"check", "download", "install", "download_and_install"})});
  families.push_back({"drag", list({"start_drag"})});
  return families;
}

WindowCapability window_capability() {
  WindowCapability cap;
  cap.identifier = "default";
  // Covers the window labelled "main" and labels that begin with "win-", such as "win-3"; "win"
  // alone does not match.
  cap.windows = {"main", "win-*"};
  cap.local_origin_only = true;
  // Follows catalogue order, so the allowed list is grouped by family with the window extras right
  // after the window defaults.
  for (const auto& family : permission_catalogue()) {
    for (const auto& op : family.default_set) add_once(cap.allowed, family.name, op);
    // Six of the nine extras repeat defaults and are skipped by add_once; with the 28 defaults,
    // the three setters bring the window family to 31.
    if (family.name == "window")
      for (const char* op : kWindowExtras) add_once(cap.allowed, "window", op);
  }
  return cap;
}

// For "a*b*c" against "aXbYbZc", the first star takes "X" and the second grows over "YbZ" until
// the final c fits. Comparison is by byte and respects case.
bool glob_match(std::string_view pattern, std::string_view text) {
  // Iterative match with backtracking to the last '*'.
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // The star starts out standing for nothing; its position and the current text position are
      // kept for a retry.
      star = p++;
      resume = t;
    } else if (star != std::string_view::npos) {
      // On a mismatch the latest star takes one more character, and matching restarts just behind
      // it. resume only moves forward, so the loop ends.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Text is used up here, so leftover pattern other than stars means no match: "main" fails
  // against "mai".
  return p == pattern.size();
}

bool capability_allows(const WindowCapability& capability, std::string_view label, std::string_view family,
                       std::string_view operation) {
  bool window_matches = std::any_of(capability.windows.begin(), capability.windows.end(),
                                    [&](const std::string& pattern) { return glob_match(pattern, label); });
  // The label is checked first, so an unknown window is refused whatever it asks for; an empty
  // pattern list refuses every window.
  if (!window_matches) return false;
  return std::any_of(capability.allowed.begin(), capability.allowed.end(), [&](const Operation& op) {
    // Both parts must match exactly, with no patterns: {"updater", "set_size"} is refused although
    // the window family has set_size.
    return op.family == family && op.operation == operation;
  });
}

}  // namespace tandemix::config
