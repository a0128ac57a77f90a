/*
 * Drives the C entry point tx_file_icon_png and judges it by its status, its message and the PNG
 * it returns. icon_of turns one call's raw outputs into owned strings, so the tests can compare
 * two icons byte for byte, and decoded_size decodes the PNG where the pixel size matters. Tests
 * that draw begin with TX_RERUN_WITH_DISPLAY; the argument test does without it, since those calls
 * are refused before an icon is looked up.
 */
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "../../tests/support/display.h"
#include "../../tests/support/temp_folder.h"
#include "bridge/tx_bridge.h"

namespace tandemix::bridge {
namespace {

struct Icon {
  std::int32_t status = 0;
  std::string png;
  std::string err;
};

// The outputs start as null and zero, so a failed call leaves png empty and err holding the
// message. Both buffers are copied before they are freed; std::free matches the malloc behind the
// PNG and accepts null for an output that was not set.
Icon icon_of(const std::string& path, int size) {
  Icon icon;
  uint8_t* png = nullptr;
  int32_t len = 0;
  char* err = nullptr;
  icon.status = tx_file_icon_png(path.c_str(), size, &png, &len, &err);
  if (png) icon.png.assign(reinterpret_cast<char*>(png), static_cast<size_t>(len));
  if (err) icon.err = err;
  std::free(png);
  std::free(err);
  return icon;
}

// Width and height of the decoded PNG; (0, 0) when it is no PNG.
std::pair<int, int> decoded_size(const std::string& png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  std::pair<int, int> size{0, 0};
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    // The pixbuf belongs to the loader, so its size must be read before the loader is released.
    // Closing first makes sure the whole image has been decoded.
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    size = {gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf)};
  }
  g_object_unref(loader);
  return size;
}

TEST(FileIconPng, NullArgumentsAreRefusedWithCleanOutputs) {
  // Junk values on purpose: they show that the outputs are reset before the arguments are checked,
  // not just left as the caller had them.
  uint8_t* png = reinterpret_cast<uint8_t*>(1);
  int32_t len = 77;
  char* err = nullptr;
  EXPECT_EQ(tx_file_icon_png("/etc", 32, nullptr, &len, &err), TX_INVALID_ARGUMENTS);
  EXPECT_EQ(len, 0);
  ASSERT_NE(err, nullptr);
  EXPECT_STREQ(err, "invalid arguments");
  std::free(err);
  EXPECT_EQ(tx_file_icon_png(nullptr, 32, &png, &len, nullptr), TX_INVALID_ARGUMENTS);
  EXPECT_EQ(png, nullptr);
  EXPECT_EQ(tx_file_icon_png("/etc", 32, &png, nullptr, nullptr), TX_INVALID_ARGUMENTS);
}

TEST(FileIconPng, SizeBelowOneIs32AndOtherSizesAreKept) {
  TX_RERUN_WITH_DISPLAY();
  // Pairs of requested size and expected edge. 0 and -5 are below 1 and become 32, while 1 is the
  // smallest size kept as asked.
  const std::pair<int, int> cases[] = {{0, 32}, {-5, 32}, {64, 64}, {16, 16}, {1, 1}};
  for (auto [asked, edge] : cases) {
    Icon icon = icon_of("/etc/passwd", asked);
    ASSERT_EQ(icon.status, TX_OK) << asked << ": " << icon.err;
    EXPECT_EQ(decoded_size(icon.png), std::make_pair(edge, edge)) << asked;
  }
}

TEST(FileIconPng, AMissingFileGetsTheIconOfItsTypeAndFoldersTheirOwn) {
  TX_RERUN_WITH_DISPLAY();
  test_support::TempFolder dir;
  std::ofstream(dir / "real.pdf") << "%PDF-1.4\n";
  std::ofstream(dir / "notes.txt") << "hello\n";
  // x.pdf is never created, so the file query fails and the icon comes from the name alone. It
  // must still match the icon found for the real PDF.
  const Icon missing_pdf = icon_of(dir / "x.pdf", 32);
  const Icon real_pdf = icon_of(dir / "real.pdf", 32);
  const Icon text = icon_of(dir / "notes.txt", 32);
  const Icon folder = icon_of(dir.path(), 32);
  for (const Icon* icon : {&missing_pdf, &real_pdf, &text, &folder}) ASSERT_EQ(icon->status, TX_OK) << icon->err;
  EXPECT_EQ(missing_pdf.png, real_pdf.png);
  EXPECT_NE(missing_pdf.png, text.png);  // not the generic fallback
  EXPECT_NE(folder.png, text.png);
}

TEST(FileIconPng, ADesktopEntryShowsItsApplicationsIcon) {
  TX_RERUN_WITH_DISPLAY();
  test_support::TempFolder dir;
  // Icon=folder gives the entry an icon the test can also get another way: by asking for a
  // directory. Equal bytes then prove that the entry's own icon was used and not that of its file
  // type.
  std::ofstream(dir / "app.desktop") << "[Desktop Entry]\nType=Application\nName=App\nExec=/bin/true\nIcon=folder\n";
  std::ofstream(dir / "plain.desktop") << "not an entry\n";
  const Icon app = icon_of(dir / "app.desktop", 32);
  const Icon plain = icon_of(dir / "plain.desktop", 32);
  const Icon folder = icon_of(dir.path(), 32);
  ASSERT_EQ(app.status, TX_OK) << app.err;
  EXPECT_EQ(app.png, folder.png);
  EXPECT_NE(plain.png, folder.png) << "a file that is no entry has the icon of its type";
}

TEST(FileIconPng, AWorkersCallIsRenderedOnTheMainLoop) {
  TX_RERUN_WITH_DISPLAY();
  Icon from_worker;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    from_worker = icon_of("/etc/passwd", 48);
    done = true;
    // done is set before the wakeup: a main thread blocked in the iteration below returns, sees
    // the flag and leaves the loop. Without the wakeup it could sleep on after the worker's last
    // work had run.
    g_main_context_wakeup(nullptr);
  });
  while (!done) g_main_context_iteration(nullptr, TRUE);
  worker.join();
  ASSERT_EQ(from_worker.status, TX_OK) << from_worker.err;
  EXPECT_EQ(from_worker.png, icon_of("/etc/passwd", 48).png);
}

}  // namespace
}  // namespace tandemix::bridge
