// tx_file_icon_png: the icon the desktop shows for a path, as PNG bytes in a malloc buffer.
#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "bridge/bridge_call.h"
#include "bridge/icon_render.h"
#include "bridge/main_thread.h"
#include "bridge/tx_bridge.h"

namespace tandemix::bridge {

namespace {

// PNG bytes by icon and size: a pane asks for the same few icons over and over. Main thread
// only; emptied when full, since icons of files with pictures of their own may be many.
std::map<std::string, std::string>& png_cache() {
  static auto* cache = new std::map<std::string, std::string>();
  return *cache;
}
constexpr std::size_t kCacheLimit = 1024;

// Main thread: the PNG of the icon into `png`, or the failure into `outcome`.
void render_png(GIcon* icon, int size, Outcome& outcome, std::string& png) {
  gchar* serialized = g_icon_to_string(icon);
  std::string key = serialized ? std::string(serialized) + "@" + std::to_string(size) : std::string();
  g_free(serialized);
  if (!key.empty()) {
    auto hit = png_cache().find(key);
    if (hit != png_cache().end()) {
      png = hit->second;
      return;
    }
  }
  GdkPixbuf* pixbuf = render_icon(icon, size);
  if (!pixbuf) {
    outcome.fail(TX_FAILED, "no icon");
    return;
  }
  gchar* buffer = nullptr;
  gsize length = 0;
  const gboolean saved = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &length, "png", nullptr, nullptr);
  g_object_unref(pixbuf);
  if (!saved || length == 0) {
    g_free(buffer);
    outcome.fail(TX_EXCEPTION, "png encode failed");
    return;
  }
  png.assign(buffer, length);
  g_free(buffer);
  if (key.empty()) return;
  if (png_cache().size() >= kCacheLimit) png_cache().clear();
  png_cache().emplace(std::move(key), png);
}

}  // namespace

}  // namespace tandemix::bridge

extern "C" int32_t tx_file_icon_png(const char* path, int32_t size, uint8_t** png, int32_t* len,
                                    char** err) {
  using namespace tandemix::bridge;
  if (png) *png = nullptr;
  if (len) *len = 0;
  if (err) *err = nullptr;
  Outcome outcome;
  if (!path || !png || !len) {
    outcome.fail(TX_INVALID_ARGUMENTS, "invalid arguments");
    return finish(outcome, err);
  }
  const int edge = size < 1 ? 32 : size;
  // The file is asked on the calling thread: a drive that does not answer holds up that thread,
  // never the window. Only the drawing needs the main thread.
  std::unique_ptr<GIcon, decltype(&g_object_unref)> icon(icon_for_path(path), g_object_unref);
  std::string bytes;
  run_on_main_and_wait([&] { guarded(outcome, TX_TIMED_OUT, [&] { render_png(icon.get(), edge, outcome, bytes); }); });
  if (outcome.status == TX_OK) {
    auto* copy = static_cast<uint8_t*>(std::malloc(bytes.size()));
    if (!copy) {
      outcome.fail(TX_OUT_OF_MEMORY, "oom");
    } else {
      std::memcpy(copy, bytes.data(), bytes.size());
      *png = copy;
      *len = static_cast<int32_t>(bytes.size());
    }
  }
  return finish(outcome, err);
}
