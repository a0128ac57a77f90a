/*
 * Drives a real application on a test display and checks which menu titles its windows show as the
 * application's menus and the desktop setting change. The setup hook does all the work while the
 * application runs: it changes one thing, snapshots the window's bars into a list, and finally
 * quits. The expectations run after that, matching snapshots by index, so the order of the steps
 * and the indexes must change together.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../tests/support/display.h"
#include "../../tests/support/own_arguments.h"
#include "webview/shell_app.h"

namespace tandemix::webview {
namespace {

// Walks the widget tree depth first, using gtk_container_forall because gtk_container_foreach
// would skip internal children. The lambda captures nothing, so it can serve as a C callback, and
// the result list travels as its user data.
void collect_menu_bars(GtkWidget* widget, std::vector<GtkWidget*>* bars) {
  if (GTK_IS_MENU_BAR(widget)) bars->push_back(widget);
  if (GTK_IS_CONTAINER(widget))
    gtk_container_forall(GTK_CONTAINER(widget), [](GtkWidget* child, gpointer data) {
      collect_menu_bars(child, static_cast<std::vector<GtkWidget*>*>(data));
    }, bars);
}

// Every menu bar in the window (its own internal one too), with the titles of the shown ones.
struct WindowBars {
  int count = 0;
  std::vector<std::string> shown_titles;
};

WindowBars bars_of(GtkWindow* window) {
  std::vector<GtkWidget*> bars;
  collect_menu_bars(GTK_WIDGET(window), &bars);
  WindowBars seen;
  seen.count = static_cast<int>(bars.size());
  for (GtkWidget* bar : bars) {
    // Reads the bar's own visible flag, so a hidden bar still counts but adds no titles.
    if (!gtk_widget_get_visible(bar)) continue;
    GList* items = gtk_container_get_children(GTK_CONTAINER(bar));
    for (GList* i = items; i; i = i->next) seen.shown_titles.push_back(gtk_menu_item_get_label(GTK_MENU_ITEM(i->data)));
    // Frees only the list cells; the menu items still belong to the bar.
    g_list_free(items);
  }
  return seen;
}

// The caller owns the returned reference. Each title becomes a submenu with one item.
GMenuModel* menus_titled(std::vector<const char*> titles) {
  GMenu* bar = g_menu_new();
  for (const char* title : titles) {
    GMenu* menu = g_menu_new();
    g_menu_append(menu, "Item", "app.item");
    g_menu_append_submenu(bar, title, G_MENU_MODEL(menu));
    // The bar keeps its own reference to the submenu.
    g_object_unref(menu);
  }
  return G_MENU_MODEL(bar);
}

void set_menus(GtkApplication* application, std::vector<const char*> titles) {
  GMenuModel* model = menus_titled(std::move(titles));
  // Changes the menubar property, whose notify handler swaps the section in the shared model, so a
  // snapshot can follow at once.
  gtk_application_set_menubar(application, model);
  g_object_unref(model);
}

void set_shell_shows_menus(bool shown) {
  g_object_set(gtk_settings_get_default(), "gtk-shell-shows-menubar", shown ? TRUE : FALSE, nullptr);
}

using Titles = std::vector<std::string>;

TEST(WindowMenuBar, EveryWindowShowsTheApplicationsMenusAndFollowsTheirChangesAndTheDesktop) {
  TX_RERUN_WITH_DISPLAY();
  // Fixes the starting state, so the result does not depend on the desktop's own setting.
  set_shell_shows_menus(false);
  ShellConfig config;
  config.application_id = "com.tovik.tandemix.menubartest";
  ShellApp app(config, nullptr, std::make_shared<ManagedState>());
  std::vector<WindowBars> seen;
  app.set_setup_hook([&](ShellApp& running, std::string*) {
    GtkApplication* application = running.gtk_application();
    GtkWindow* main = gtk_application_get_windows(application) ? GTK_WINDOW(gtk_application_get_windows(application)->data) : nullptr;
    if (!main) return false;
    seen.push_back(bars_of(main));  // 0: no menus yet

    set_menus(application, {"Tandemix", "Ansicht"});
    seen.push_back(bars_of(main));  // 1: set after the window was made

    set_menus(application, {"Tandemix", "View", "Help"});
    seen.push_back(bars_of(main));  // 2: another language

    running.open_new_window();
    GtkWindow* second = nullptr;
    for (GList* w = gtk_application_get_windows(application); w; w = w->next)
      if (w->data != main) second = GTK_WINDOW(w->data);
    // The count of -1 makes the last check fail if no second window appeared.
    seen.push_back(second ? bars_of(second) : WindowBars{-1, {}});  // 3: a later window

    set_shell_shows_menus(true);
    seen.push_back(bars_of(main));  // 4: the desktop shows the menus itself
    set_shell_shows_menus(false);
    seen.push_back(bars_of(main));  // 5: and no longer

    g_application_quit(G_APPLICATION(application));
    return true;
  });
  test_support::OwnArguments arguments;
  ASSERT_EQ(app.run(arguments.argc(), arguments.argv()), 0);
  // Must stop the test here on a mismatch, since the lines below index up to 5.
  ASSERT_EQ(seen.size(), 6u);
  const Titles english{"Tandemix", "View", "Help"};
  EXPECT_EQ(seen[0].shown_titles, Titles{});
  EXPECT_EQ(seen[1].shown_titles, (Titles{"Tandemix", "Ansicht"}));
  EXPECT_EQ(seen[2].shown_titles, english);
  EXPECT_EQ(seen[3].shown_titles, english);
  EXPECT_EQ(seen[4].shown_titles, Titles{});
  EXPECT_EQ(seen[5].shown_titles, english);
  // One bar per window: the window's own copy of the menus never shows beside it.
  for (const WindowBars& bars : seen) EXPECT_EQ(bars.count, 1);
}

}  // namespace
}  // namespace tandemix::webview
