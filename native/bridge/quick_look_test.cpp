#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "../../tests/support/display.h"
#include "../../tests/support/temp_folder.h"
#include "bridge/quick_look_state.h"
#include "bridge/tx_bridge.h"

namespace tandemix::bridge {
namespace {

void look(std::vector<const char*> paths) {
  tx_quick_look(paths.data(), static_cast<int32_t>(paths.size()));
}

void settle() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

TEST(QuickLook, TogglesForTheSamePathsAndSwitchesForOthers) {
  TX_RERUN_WITH_DISPLAY();
  test_support::TempFolder dir;
  const std::string a = dir / "a.txt", b = dir / "b.txt";
  std::ofstream(a) << "a";
  std::ofstream(b) << "b";

  look({"", ""});
  EXPECT_EQ(quick_look_window(), nullptr) << "only empty entries: nothing happens";
  tx_quick_look(nullptr, 3);
  EXPECT_EQ(quick_look_window(), nullptr);

  look({a.c_str()});
  EXPECT_TRUE(quick_look_view().visible);
  EXPECT_EQ(quick_look_view().title, "a.txt");
  look({a.c_str()});
  EXPECT_FALSE(quick_look_view().visible) << "the same path again hides it";

  look({"", a.c_str()});
  EXPECT_TRUE(quick_look_view().visible) << "an empty entry is skipped";
  EXPECT_EQ(quick_look_view().paths, (std::vector<std::string>{a}));
  look({b.c_str()});
  EXPECT_TRUE(quick_look_view().visible) << "another path switches and stays open";
  EXPECT_EQ(quick_look_view().title, "b.txt");

  look({"", ""});
  EXPECT_TRUE(quick_look_view().visible) << "only empty entries change nothing";
  EXPECT_EQ(quick_look_view().paths, (std::vector<std::string>{b}));

  gtk_window_close(quick_look_window());  // as the window manager's close button does
  settle();
  EXPECT_FALSE(quick_look_view().visible);
  look({b.c_str()});
  EXPECT_TRUE(quick_look_view().visible) << "after a close the same path shows again";
}

// A key press as the window system delivers it to the preview window.
void press(guint keyval) {
  GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
  event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(quick_look_window()))));
  event->key.keyval = keyval;
  gtk_widget_event(GTK_WIDGET(quick_look_window()), event);
  gdk_event_free(event);
}

TEST(QuickLook, EscapeAndSpaceHideIt) {
  TX_RERUN_WITH_DISPLAY();
  for (guint key : {GDK_KEY_Escape, GDK_KEY_space}) {
    look({"/etc/hosts"});
    ASSERT_TRUE(quick_look_view().visible);
    press(GDK_KEY_a);
    EXPECT_TRUE(quick_look_view().visible) << "other keys leave it open";
    press(key);
    EXPECT_FALSE(quick_look_view().visible) << gdk_keyval_name(key);
  }
}

TEST(QuickLook, ShowsThePictureWhenItIsOneElseTheLargeIcon) {
  TX_RERUN_WITH_DISPLAY();
  test_support::TempFolder dir;
  const std::string picture = dir / "photo.png", text = dir / "notes.txt";
  GdkPixbuf* pixels = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 40, 30);
  gdk_pixbuf_fill(pixels, 0x3366ccff);
  ASSERT_TRUE(gdk_pixbuf_save(pixels, picture.c_str(), "png", nullptr, nullptr));
  g_object_unref(pixels);
  std::ofstream(text) << "hello";

  look({picture.c_str()});
  EXPECT_EQ(quick_look_view().width, 40);
  EXPECT_EQ(quick_look_view().height, 30);
  look({text.c_str()});
  EXPECT_EQ(quick_look_view().width, 256);
  EXPECT_EQ(quick_look_view().height, 256);
  EXPECT_EQ(quick_look_view().title, "notes.txt");
}

// The preview window must not keep the program alive once its last own window is gone.
TEST(QuickLook, ClosingTheLastApplicationWindowStillEndsTheProgram) {
  TX_RERUN_WITH_DISPLAY();
  GtkApplication* app = gtk_application_new("com.tovik.tandemix.quicklooktest", G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(+[](GtkApplication* application, gpointer) {
    GtkWidget* window = gtk_application_window_new(application);
    gtk_widget_show_all(window);
    const char* paths[] = {"/etc/passwd"};
    tx_quick_look(paths, 1);
    g_idle_add([](gpointer w) {
      gtk_widget_destroy(GTK_WIDGET(w));
      return G_SOURCE_REMOVE;
    }, window);
  }), nullptr);
  const int status = g_application_run(G_APPLICATION(app), 0, nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(quick_look_view().visible);  // still shown, yet the run ended
  g_object_unref(app);
}

}  // namespace
}  // namespace tandemix::bridge
