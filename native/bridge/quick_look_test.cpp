#include <fcntl.h>
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../../tests/support/display.h"
#include "../../tests/support/main_loop.h"
#include "../../tests/support/temp_folder.h"
#include "../../tests/support/test_images.h"
#include "bridge/quick_look_state.h"
#include "bridge/tx_bridge.h"
#include "core/previews.h"

namespace tandemix::bridge {
namespace {

void look(std::vector<const char*> paths) {
  tx_quick_look(paths.data(), static_cast<int32_t>(paths.size()));
}

void settle() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// The view once the file is read and drawn.
QuickLookView loaded_view() {
  EXPECT_TRUE(test_support::iterate_until([] { return !quick_look_view().loading; }));
  return quick_look_view();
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
  const std::string picture = dir / "photo.png", other = dir / "data.bin";
  GdkPixbuf* pixels = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 40, 30);
  gdk_pixbuf_fill(pixels, 0x3366ccff);
  ASSERT_TRUE(gdk_pixbuf_save(pixels, picture.c_str(), "png", nullptr, nullptr));
  g_object_unref(pixels);
  std::ofstream(other) << "\x01\x02\x03";

  const std::string huge = dir / "huge.png";
  test_support::write_bytes(huge, test_support::png_header_only(60000, 60000));
  const std::string wide = dir / "wide.png";
  pixels = test_support::two_colour_pixbuf(2000, 1000, 0xff0000, 0x0000ff);
  ASSERT_TRUE(gdk_pixbuf_save(pixels, wide.c_str(), "png", nullptr, nullptr));
  g_object_unref(pixels);

  look({picture.c_str()});
  EXPECT_EQ(loaded_view().width, 40);
  EXPECT_EQ(loaded_view().height, 30);
  look({wide.c_str()});
  EXPECT_EQ(loaded_view().width, 1024) << "fitted into the window's largest size";
  EXPECT_EQ(loaded_view().height, 512);
  EXPECT_EQ(loaded_view().caption, "") << "a picture has no caption";
  look({other.c_str()});
  EXPECT_EQ(loaded_view().width, 256);
  EXPECT_EQ(loaded_view().height, 256);
  EXPECT_EQ(loaded_view().title, "data.bin");
  EXPECT_EQ(loaded_view().text, std::nullopt);
  look({huge.c_str()});
  EXPECT_EQ(loaded_view().width, 256) << "a picture past the pixel limit is not decoded: its icon shows";
}

// Other kinds keep the icon, with the name, the size and the kind as the desktop names it.
TEST(QuickLook, AnIconComesWithNameSizeAndKind) {
  TX_RERUN_WITH_DISPLAY();
  test_support::TempFolder dir;
  const std::string pdf = dir / "report.pdf", folder = dir / "letters";
  std::ofstream(pdf) << "%PDF-1.4\n" << std::string(1500, 'x');
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  struct Case {
    std::string path;
    std::string caption;
  };
  const auto kind = [](const char* type) {
    gchar* text = g_content_type_get_description(type);
    std::string kept = text;
    g_free(text);
    return kept;
  };
  const Case cases[] = {
      {pdf, "report.pdf\n1.5\u00a0kB\n" + kind("application/pdf")},
      {folder, "letters\n" + kind("inode/directory")},  // a folder has no size
  };
  for (const Case& c : cases) {
    look({c.path.c_str()});
    const QuickLookView view = loaded_view();
    EXPECT_EQ(view.width, 256) << c.path;
    EXPECT_EQ(view.caption, c.caption) << c.path;
    EXPECT_EQ(view.text, std::nullopt) << c.path;
  }
}

// A text file shows its beginning exactly as the preview pane reads it: the same number of bytes,
// ill-formed UTF-8 as U+FFFD; the kind comes from the name, as in the pane.
TEST(QuickLook, ATextFileShowsItsBeginningAsThePreviewPaneReadsIt) {
  TX_RERUN_WITH_DISPLAY();
  test_support::TempFolder dir;
  const std::string notes = dir / "notes.md", log = dir / "long.log", latin = dir / "alt.txt";
  std::ofstream(notes) << "# Einkaufsliste\n- Brot\n- Käse\n";
  std::string lines;
  for (int i = 0; lines.size() < 3 * kPreviewTextBytes; ++i) lines += "line " + std::to_string(i) + "\n";
  std::ofstream(log) << lines;
  std::ofstream(latin) << "K\xe4se";
  struct Case {
    std::string path;
    std::string text;
  };
  const Case cases[] = {
      {notes, "# Einkaufsliste\n- Brot\n- Käse\n"},
      {log, lines.substr(0, kPreviewTextBytes)},
      {latin, "K\xef\xbf\xbdse"},
  };
  for (const Case& c : cases) {
    look({c.path.c_str()});
    const QuickLookView view = loaded_view();
    EXPECT_TRUE(view.visible);
    EXPECT_EQ(view.text, c.text) << c.path;
    EXPECT_EQ(view.text, read_text_preview(c.path, kPreviewTextBytes).value()) << c.path;
    EXPECT_EQ(view.width, 0) << "no icon beside the text";
    EXPECT_EQ(view.caption, "");
  }
}

// Reading a named pipe would wait for a writer for ever. The window shows at once with the
// pipe's icon; a writer that comes along after two seconds would only free a reader stuck on it.
TEST(QuickLook, ANamedPipeShowsItsIconAtOnce) {
  TX_RERUN_WITH_DISPLAY();
  test_support::TempFolder dir;
  const std::string fifo = dir / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 100 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (int i = 0; i < 100 && !done; ++i) {
      const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // succeeds only while someone reads
      if (fd >= 0) {
        close(fd);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  const auto start = std::chrono::steady_clock::now();
  look({fifo.c_str()});
  const auto took = std::chrono::steady_clock::now() - start;
  done = true;
  writer.join();
  EXPECT_LT(took, std::chrono::seconds(1));
  EXPECT_TRUE(quick_look_view().visible);
  EXPECT_EQ(quick_look_view().title, "pipe");
  EXPECT_EQ(loaded_view().width, 256);

  // Named as text, it is read as the preview pane reads it, without waiting: nothing to show.
  const std::string text_fifo = dir / "pipe.txt";
  ASSERT_EQ(mkfifo(text_fifo.c_str(), 0600), 0);
  look({text_fifo.c_str()});
  EXPECT_EQ(loaded_view().text, "");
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
