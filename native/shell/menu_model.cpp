/*
 * Holds the menus as a static table and turns it into a GMenu in one language. build_menu_model
 * walks the table, picks each label with menu_text and names the action after the item's id;
 * entries without an id split a menu into sections. Shortcuts are not put into the model:
 * gtk_accelerator translates them separately.
 */
#include "shell/menu_model.h"

#include <cctype>

namespace tandemix {

const std::vector<SubmenuSpec>& menu_table() {
  // Built on the first call and never freed, so the returned reference stays valid until the
  // process ends.
  static const auto* table = new std::vector<SubmenuSpec>{
      {"Tandemix",
       nullptr,
       {
           {"about", "Über Tandemix", "About Tandemix", nullptr, true},
           {nullptr, nullptr, nullptr, nullptr, false},
           // The German text has a blank before the ellipsis, the English one none.
           {"check-updates", "Nach Updates suchen \u2026", "Check for Updates\u2026", nullptr, false},
           {nullptr, nullptr, nullptr, nullptr, false},
           {"hide", "Tandemix ausblenden", "Hide Tandemix", "⌘H", true},
           {nullptr, nullptr, nullptr, nullptr, false},
           {"quit", "Tandemix beenden", "Quit Tandemix", "⌘Q", true},
       }},
      {"Ansicht",
       "View",
       {
           {"theme-auto", "Automatisch (System)", "Automatic (system)", nullptr, false},
           {"theme-light", "Hell", "Light", nullptr, false},
           {"theme-dark", "Dunkel", "Dark", nullptr, false},
       }},
      {"Sprache / Language",
       nullptr,
       {
           {"lang-auto", "Automatisch (System) / Automatic (system)", nullptr, nullptr, false},
           {"lang-de", "Deutsch", nullptr, nullptr, false},
           {"lang-en", "English", nullptr, nullptr, false},
       }},
      {"Fenster",
       "Window",
       {
           {"new-window", "Neues Fenster", "New Window", "⌘N", false},
           {nullptr, nullptr, nullptr, nullptr, false},
           {"minimize", "Minimieren", "Minimize", "⌘M", true},
           {"zoom", "Zoomen", "Zoom", nullptr, true},
           {nullptr, nullptr, nullptr, nullptr, false},
           {"close-window", "Fenster schließen", "Close Window", "⌘W", true},
       }},
      {"Hilfe",
       "Help",
       {
           {"help", "Tandemix-Hilfe", "Tandemix Help", nullptr, false},
       }},
  };
  return *table;
}

std::string menu_text(const char* german, const char* english, std::string_view lang) {
  // `german` must not be null, as it is the fallback; a null `english` is allowed.
  return lang == "en" && english ? english : german;
}

std::string gtk_accelerator(std::string_view shortcut) {
  struct Modifier {
    std::string_view symbol, accelerator;
  };
  static constexpr Modifier kModifiers[] = {
      {"⌘", "<Control>"}, {"⌥", "<Alt>"}, {"⌃", "<Super>"}, {"⇧", "<Shift>"}};
  std::string out;
  // Takes modifier symbols off the front until none matches, then lowercases the rest and stops.
  // "⌥⌘I" loses ⌥ in the first pass and ⌘ in the second, as ⌘ is tested before ⌥, and ends as
  // "<Alt><Control>i". An empty shortcut gives an empty text.
  while (!shortcut.empty()) {
    bool matched = false;
    for (const Modifier& m : kModifiers) {
      if (shortcut.substr(0, m.symbol.size()) == m.symbol) {
        out += m.accelerator;
        shortcut.remove_prefix(m.symbol.size());
        matched = true;
      }
    }
    if (matched) continue;
    for (char c : shortcut) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    break;
  }
  return out;
}

GMenuModel* build_menu_model(std::string_view lang) {
  GMenu* bar = g_menu_new();
  for (const SubmenuSpec& submenu : menu_table()) {
    GMenu* menu = g_menu_new();
    GMenu* section = g_menu_new();
    auto close_section = [&] {
      // An empty section is not appended, so separators in a row or at an end leave no blank
      // section. The menu keeps its own reference, which is why ours is dropped.
      if (g_menu_model_get_n_items(G_MENU_MODEL(section)) > 0) g_menu_append_section(menu, nullptr, G_MENU_MODEL(section));
      g_object_unref(section);
      section = g_menu_new();
    };
    for (const MenuItemSpec& item : submenu.items) {
      if (!item.id) {
        close_section();
        continue;
      }
      const std::string action = std::string("app.") + item.id;
      g_menu_append(section, menu_text(item.german, item.english, lang).c_str(), action.c_str());
    }
    // Adds the items after the last separator, which would otherwise be lost. It leaves a fresh
    // empty section behind, released on the next line.
    close_section();
    g_object_unref(section);
    g_menu_append_submenu(bar, menu_text(submenu.german, submenu.english, lang).c_str(), G_MENU_MODEL(menu));
    g_object_unref(menu);
  }
  return G_MENU_MODEL(bar);
}

}  // namespace tandemix
