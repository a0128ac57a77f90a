/*
 * Checks listing applications for a file, opening files with one, setting a default and choosing
 * one in a dialog, using desktop entries made for the test. Calls go through the fixture, which
 * runs the main loop until the answer arrives. For the dialog, a callback plays the user during
 * that wait: it finds the chooser among the top-level windows, then presses a key, picks a row or
 * destroys the parent window. The helpers reach into the GTK widgets because the dialog offers no
 * direct way to select an application by name.
 */
#include "bridge/open_with_commands.h"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include "../../tests/support/desktop_apps.h"
#include "../../tests/support/main_loop.h"
#include "core/dispatch_test_util.h"
#include "shell/command_call_test_util.h"

namespace tandemix {
namespace {

using test_support::DesktopApps;

// The commands as the page calls them, the main loop running while an answer is awaited.
class OpenWithCommandsTest : public ::testing::Test {
 protected:
  // A dialog command cannot answer until someone acts on the dialog, so "meanwhile" does this
  // during the wait. It is empty for commands that need no user.
  testing_support::Answer call(const std::string& name, nlohmann::json payload,
                               const std::function<void()>& meanwhile = {}) {
    return testing_support::call_command_on_main_loop(name, std::move(payload), &app_, &state_, meanwhile);
  }
  testing_support::FakeApp app_;
  ManagedState state_;
};

TEST_F(OpenWithCommandsTest, TheListAnswersRecordsInTheirKeyOrder) {
  TX_RERUN_FOR_APPS(false);
  DesktopApps apps;
  const std::string zed = apps.add("zed", "Zed", "%F");
  const std::string app2 = apps.add("app2", "App 2", "%F");
  // "Zed" is made the default so that it must come first, although "App 2" sorts before it by
  // name.
  apps.set_default("text/plain", "zed");
  apps.refresh();
  const auto answer = call("list_open_with_apps", {{"path", apps.file("notes.txt")}});
  ASSERT_TRUE(answer.ok) << answer.error;
  // Compared as text, because a parsed nlohmann::json object sorts its keys and would hide the
  // order in which they were written.
  EXPECT_EQ(answer.serialized, "[{\"name\":\"Zed\",\"path\":\"" + zed + "\",\"isDefault\":true},{\"name\":\"App 2\",\"path\":\"" +
                                   app2 + "\",\"isDefault\":false}]");
}

TEST_F(OpenWithCommandsTest, OpeningAndTheDefaultAnswerWithTheirTexts) {
  TX_RERUN_FOR_APPS(false);
  DesktopApps apps;
  const std::string many = apps.add("many", "Many", "%F");
  apps.refresh();
  const std::string a = apps.file("a.txt"), b = apps.file("b.txt");

  auto opened = call("open_with_app", {{"paths", {a, b}}, {"appPath", many}});
  ASSERT_TRUE(opened.ok) << opened.error;
  EXPECT_EQ(opened.value, nullptr);
  // Both files must arrive in a single launch, as %F accepts a list; two launches with one file
  // each would fail here.
  EXPECT_EQ(apps.launches("many", 1), (std::vector<std::vector<std::string>>{{a, b}}));

  struct Case {
    const char* fact;
    const char* command;
    nlohmann::json payload;
    std::string error;
  };
  // a + "x" is a.txtx, which is never created. In the "no application" case the text file itself
  // is passed as the application.
  const Case cases[] = {
      {"no paths", "open_with_app", {{"paths", nlohmann::json::array()}, {"appPath", many}}, "keine Pfade angegeben"},
      {"only an empty path", "open_with_app", {{"paths", {""}}, {"appPath", many}}, "no valid paths"},
      {"a missing file", "open_with_app", {{"paths", {a + "x"}}, {"appPath", many}},
       a + "x: No such file or directory (os error 2)"},
      {"no application", "open_with_app", {{"paths", {a}}, {"appPath", a}}, "not an application: " + a},
      {"a default for a missing file", "set_default_application_for", {{"appPath", many}, {"filePath", a + "x"}},
       a + "x: No such file or directory (os error 2)"},
  };
  for (const Case& c : cases) {
    const auto answer = call(c.command, c.payload);
    EXPECT_FALSE(answer.ok) << c.fact;
    EXPECT_EQ(answer.error, c.error) << c.fact;
  }
  // Counts the launch from the start of the test, so a refused call that still started the
  // application would show up as a second one.
  EXPECT_EQ(apps.launches("many", 1).size(), 1u) << "nothing else ran";

  auto set = call("set_default_application_for", {{"appPath", many}, {"filePath", a}});
  ASSERT_TRUE(set.ok) << set.error;
  // The default is stored for the file's type and not for the file: a.txt leads to a line for
  // text/plain.
  EXPECT_NE(apps.mimeapps_list().find("text/plain=many.desktop"), std::string::npos) << apps.mimeapps_list();
}

// The chooser's dialog once it is shown; null after 20 s.
GtkWidget* shown_chooser() {
  // The loop has to keep running while waiting, since the dialog is created and mapped by it.
  // Mapped is required because the helpers below need a window that is on screen.
  GtkWidget* dialog = nullptr;
  test_support::iterate_until([&] {
    GList* windows = gtk_window_list_toplevels();
    for (GList* it = windows; it; it = it->next) {
      if (GTK_IS_APP_CHOOSER_DIALOG(it->data) && gtk_widget_get_mapped(GTK_WIDGET(it->data))) dialog = GTK_WIDGET(it->data);
    }
    // Frees the list alone; the widgets in it belong to GTK, so the returned dialog must not be
    // released by the caller.
    g_list_free(windows);
    return dialog != nullptr;
  });
  return dialog;
}

// A key press on the window, delivered as the toolkit delivers one from the keyboard.
void press_key(GtkWidget* window, guint keyval) {
  GdkDisplay* display = gtk_widget_get_display(window);
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  // Looks up a physical key that produces the symbol, because the event below carries a keycode
  // and group besides the symbol. The array is allocated for the caller and freed at the end.
  ASSERT_TRUE(gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count));
  GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
  // gdk_event_free drops a reference to the event's window, so the event needs one of its own;
  // without it the dialog's window would lose a reference it still relies on.
  event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
  event->key.time = GDK_CURRENT_TIME;
  event->key.keyval = keyval;
  event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
  event->key.group = static_cast<guint8>(keys[0].group);
  // GTK expects input events to name their device, and an event built by hand has none until it is
  // set.
  gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
  gtk_main_do_event(event);
  gdk_event_free(event);
  g_free(keys);
}

// Searches depth first and stops at the first tree view; null if there is none. The list of
// children is a fresh copy and is freed, while the widgets stay with their container.
GtkTreeView* tree_inside(GtkWidget* widget) {
  if (GTK_IS_TREE_VIEW(widget)) return GTK_TREE_VIEW(widget);
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  GtkTreeView* found = nullptr;
  for (GList* it = children; it && !found; it = it->next) found = tree_inside(GTK_WIDGET(it->data));
  g_list_free(children);
  return found;
}

// Selects the row of the application named `name` in the chooser's list.
bool select_app(GtkWidget* dialog, const std::string& name) {
  GtkTreeView* tree = tree_inside(gtk_app_chooser_dialog_get_widget(GTK_APP_CHOOSER_DIALOG(dialog)));
  if (!tree) return false;
  GtkTreeModel* model = gtk_tree_view_get_model(tree);
  GtkTreeIter iter;
  for (gboolean more = gtk_tree_model_get_iter_first(model, &iter); more; more = gtk_tree_model_iter_next(model, &iter)) {
    for (int column = 0; column < gtk_tree_model_get_n_columns(model); ++column) {
      // The column is found by its type, so the search does not depend on the position the chooser
      // gives it in its model.
      if (gtk_tree_model_get_column_type(model, column) != G_TYPE_APP_INFO) continue;
      GAppInfo* app = nullptr;
      // Hands out a new reference, or null for a row without an application. The name is compared
      // before the reference is dropped, as it belongs to that object.
      gtk_tree_model_get(model, &iter, column, &app, -1);
      const bool match = app && name == g_app_info_get_name(app);
      if (app) g_object_unref(app);
      if (match) {
        gtk_tree_selection_select_iter(gtk_tree_view_get_selection(tree), &iter);
        return true;
      }
    }
  }
  return false;
}

// Saves a picture of the window into test-artifacts/, once it has drawn itself.
void save_picture(GtkWidget* window, const std::string& name) {
  // The condition is never met, so the loop runs for the full 300 ms, which gives the dialog time
  // to draw.
  test_support::iterate_until([] { return false; }, std::chrono::milliseconds(300));
  GdkWindow* drawn = gtk_widget_get_window(window);
  GdkPixbuf* picture = gdk_pixbuf_get_from_window(drawn, 0, 0, gdk_window_get_width(drawn), gdk_window_get_height(drawn));
  ASSERT_NE(picture, nullptr);
  const std::string folder = std::string(TANDEMIX_SOURCE_DIR) + "/test-artifacts";
  g_mkdir_with_parents(folder.c_str(), 0755);
  EXPECT_TRUE(gdk_pixbuf_save(picture, (folder + "/" + name).c_str(), "png", nullptr, nullptr));
  g_object_unref(picture);
}

TEST_F(OpenWithCommandsTest, TheChooserAnswersOnceFromThePoolHoweverItEnds) {
  TX_RERUN_FOR_APPS(true);
  DesktopApps apps;
  // A type of its own: only "show all" lists the entry.
  const std::string entry = apps.add("chosen", "Chosen Test App", "%F", "image/x-tandemix-test");
  apps.refresh();
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  // The chooser needs a parent to be modal on; the first callback checks that it got one, and the
  // last one destroys this window.
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_show(window);

  // ASSERT inside the callback leaves just the callback, not the test, so the answer is checked
  // again after the call returns.
  auto escaped = call("choose_application_dialog", nlohmann::json::object(), [] {
    GtkWidget* dialog = shown_chooser();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)) != nullptr, true) << "modal on the window";
    save_picture(dialog, "app-chooser.png");
    press_key(dialog, GDK_KEY_Escape);
  });
  ASSERT_TRUE(escaped.ok) << escaped.error;
  // Cancelling is not an error: the command succeeds and answers null.
  EXPECT_EQ(escaped.value, nullptr);

  auto chosen = call("choose_application_dialog", nlohmann::json::object(), [] {
    GtkWidget* dialog = shown_chooser();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(select_app(dialog, "Chosen Test App")) << "every application is listed";
    // Clicks the real OK button, so the dialog takes the same path as for a user, including its
    // reading of the selected row.
    gtk_button_clicked(GTK_BUTTON(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK)));
  });
  ASSERT_TRUE(chosen.ok) << chosen.error;
  EXPECT_EQ(chosen.value, entry);

  // Destroying the parent must also end the dialog and give the null answer, or the call would
  // keep waiting. This case comes last because the window is gone afterwards.
  auto closed = call("choose_application_dialog", nlohmann::json::object(), [&] {
    ASSERT_NE(shown_chooser(), nullptr);
    gtk_widget_destroy(window);
  });
  ASSERT_TRUE(closed.ok) << closed.error;
  EXPECT_EQ(closed.value, nullptr);
}

}  // namespace
}  // namespace tandemix
