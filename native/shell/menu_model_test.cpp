/*
 * Checks the built menu bar by flattening it to text and comparing all lines at once, so a
 * missing, additional or reordered menu or item fails the test. Shortcuts are checked apart from
 * that, on the translation function and on the table itself, because the model does not carry
 * them.
 */
#include "shell/menu_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tandemix {
namespace {

// The menu bar as text: "Menu: item (action) | item (action) || next section", one line a menu.
std::vector<std::string> describe(GMenuModel* bar) {
  std::vector<std::string> lines;
  for (int m = 0; m < g_menu_model_get_n_items(bar); ++m) {
    // Stays null when the attribute is missing; the line then shows "?". A string that was found
    // is a newly allocated copy, and g_free accepts null too.
    gchar* title = nullptr;
    g_menu_model_get_item_attribute(bar, m, G_MENU_ATTRIBUTE_LABEL, "s", &title);
    // Gives a new reference, or null when the item has no submenu. The loop below tests for null,
    // and the reference is released after it.
    GMenuModel* menu = g_menu_model_get_item_link(bar, m, G_MENU_LINK_SUBMENU);
    std::string line = std::string(title ? title : "?") + ":";
    g_free(title);
    for (int s = 0; menu && s < g_menu_model_get_n_items(menu); ++s) {
      GMenuModel* section = g_menu_model_get_item_link(menu, s, G_MENU_LINK_SECTION);
      // Written before the items of every section but the first; an item's own leading blank then
      // completes the " || ".
      if (s > 0) line += " ||";
      for (int i = 0; section && i < g_menu_model_get_n_items(section); ++i) {
        gchar* label = nullptr;
        gchar* action = nullptr;
        g_menu_model_get_item_attribute(section, i, G_MENU_ATTRIBUTE_LABEL, "s", &label);
        g_menu_model_get_item_attribute(section, i, G_MENU_ATTRIBUTE_ACTION, "s", &action);
        line += std::string(i > 0 ? " | " : " ") + (label ? label : "?") + " (" + (action ? action : "?") + ")";
        g_free(label);
        g_free(action);
      }
      if (section) g_object_unref(section);
    }
    if (menu) g_object_unref(menu);
    lines.push_back(line);
  }
  return lines;
}

TEST(MenuModel, GermanMenuBarInOrderWithoutAnEditMenu) {
  GMenuModel* bar = build_menu_model("de");
  // The menu "Tandemix" has three separators and thus four sections, joined by three "||". The
  // language menu has none, so its items are parted by "|" alone.
  EXPECT_EQ(describe(bar), (std::vector<std::string>{
      "Tandemix: Über Tandemix (app.about) || Nach Updates suchen \u2026 (app.check-updates) || "
      "Tandemix ausblenden (app.hide) || Tandemix beenden (app.quit)",
      "Ansicht: Automatisch (System) (app.theme-auto) | Hell (app.theme-light) | Dunkel (app.theme-dark)",
      "Sprache / Language: Automatisch (System) / Automatic (system) (app.lang-auto) | Deutsch (app.lang-de) | "
      "English (app.lang-en)",
      "Fenster: Neues Fenster (app.new-window) || Minimieren (app.minimize) | Zoomen (app.zoom) || "
      "Fenster schließen (app.close-window)",
      "Hilfe: Tandemix-Hilfe (app.help)",
  }));
  g_object_unref(bar);
}

TEST(MenuModel, EnglishMenuBarKeepsTheSharedTexts) {
  GMenuModel* bar = build_menu_model("en");
  // "Tandemix" and "Sprache / Language" stay as in German because their table entries have no
  // English text, and so do the three items of the language menu.
  EXPECT_EQ(describe(bar), (std::vector<std::string>{
      "Tandemix: About Tandemix (app.about) || Check for Updates\u2026 (app.check-updates) || "
      "Hide Tandemix (app.hide) || Quit Tandemix (app.quit)",
      "View: Automatic (system) (app.theme-auto) | Light (app.theme-light) | Dark (app.theme-dark)",
      "Sprache / Language: Automatisch (System) / Automatic (system) (app.lang-auto) | Deutsch (app.lang-de) | "
      "English (app.lang-en)",
      "Window: New Window (app.new-window) || Minimize (app.minimize) | Zoom (app.zoom) || "
      "Close Window (app.close-window)",
      "Help: Tandemix Help (app.help)",
  }));
  g_object_unref(bar);
  // Any language but "en" is German.
  GMenuModel* other = build_menu_model("fr");
  // Index 1 is the second menu, whose title differs between the languages; "Ansicht:" is exactly 8
  // bytes long.
  EXPECT_EQ(describe(other)[1].substr(0, 8), "Ansicht:");
  g_object_unref(other);
}

TEST(MenuModel, ShortcutsFollowTheSharedKeyMapping) {
  const std::pair<const char*, const char*> cases[] = {
      {"⌘N", "<Control>n"}, {"⌘Q", "<Control>q"}, {"⌘⇧R", "<Control><Shift>r"},
      {"⌥⌘I", "<Alt><Control>i"}, {"⌃A", "<Super>a"}, {"", ""},
  };
  // The left side is a std::string, so the comparison is by content and not by pointer. The pair
  // "⌘⇧R" and "⌥⌘I" shows that modifiers keep the order in which they were written.
  for (auto [shortcut, accelerator] : cases) EXPECT_EQ(gtk_accelerator(shortcut), accelerator) << shortcut;
  // Collected in table order. Separators have a null shortcut and are skipped, so their null id
  // never reaches the std::string constructor; "zoom" has an id but no shortcut and is missing
  // from the list too.
  std::vector<std::string> with_shortcuts;
  for (const SubmenuSpec& menu : menu_table())
    for (const MenuItemSpec& item : menu.items)
      if (item.shortcut) with_shortcuts.push_back(std::string(item.id) + " " + gtk_accelerator(item.shortcut));
  EXPECT_EQ(with_shortcuts, (std::vector<std::string>{"hide <Control>h", "quit <Control>q", "new-window <Control>n",
                                                      "minimize <Control>m", "close-window <Control>w"}));
}

}  // namespace
}  // namespace tandemix
