#pragma once
// The application's menu bar as one table in both languages, and the GMenu built from it. Each
// item is the application action of its id ("app.<id>"); the program's own ids go to
// on_menu_event, the standard items act natively.

#include <gio/gio.h>

#include <string>
#include <string_view>
#include <vector>

namespace tandemix {

struct MenuItemSpec {
  const char* id;        // the action; null for a separator
  const char* german;
  const char* english;   // null: the German text in both languages
  const char* shortcut;  // in the symbols of the shared key mapping ("⌘N"), or null
  bool standard;         // acts natively instead of reaching on_menu_event
};

struct SubmenuSpec {
  const char* german;
  const char* english;  // null: the German text in both languages
  std::vector<MenuItemSpec> items;
};

// The five menus in order: application, View, Language, Window, Help.
const std::vector<SubmenuSpec>& menu_table();

// The text in the language: "en" gives English, anything else German.
std::string menu_text(const char* german, const char* english, std::string_view lang);

// The shortcut as GTK writes an accelerator: "⌘⇧N" -> "<Control><Shift>n" (⌘ is Ctrl here, ⌥
// Alt, ⌃ Super, ⇧ Shift).
std::string gtk_accelerator(std::string_view shortcut);

// The menu bar in the language; separators start a new section. A new reference.
GMenuModel* build_menu_model(std::string_view lang);

}  // namespace tandemix
