/*
 * Holds the replaceable layer that sets a default application, and how long to wait for it. Both
 * sit in atomics that start with the system layer and 30000 ms; a ScopedDefaultAppLayer swaps them
 * for its lifetime.
 */
#include "bridge/default_app_layer.h"

#include <atomic>

namespace tandemix::bridge {

namespace {

// g_app_info_set_as_default_for_type writes the user's mimeapps.list and answers at once.
class SystemDefaultAppLayer : public DefaultAppLayer {
 public:
  void set_default(GAppInfo* app, const std::string& content_type, DefaultAppDone done) override {
    GError* error = nullptr;
    if (g_app_info_set_as_default_for_type(app, content_type.c_str(), &error)) {
      // done runs before set_default returns, once on either path.
      done(std::nullopt);
      return;
    }
    // Copies the message before g_clear_error frees it.
    std::string text = error && error->message && *error->message ? error->message : "could not set default application";
    g_clear_error(&error);
    done(text);
  }
};

constexpr std::chrono::milliseconds kSystemWait{30000};

SystemDefaultAppLayer g_system_layer;
std::atomic<DefaultAppLayer*> g_layer{&g_system_layer};
std::atomic<long long> g_wait_ms{kSystemWait.count()};

}  // namespace

DefaultAppLayer& default_app_layer() { return *g_layer.load(); }

std::chrono::milliseconds default_app_wait() { return std::chrono::milliseconds(g_wait_ms.load()); }

ScopedDefaultAppLayer::ScopedDefaultAppLayer(DefaultAppLayer& layer, std::chrono::milliseconds wait) {
  // Only the address is stored, so the layer must outlive this scope.
  g_layer.store(&layer);
  g_wait_ms.store(wait.count());
}

ScopedDefaultAppLayer::~ScopedDefaultAppLayer() {
  // Returns to the system layer, not to whichever was set before.
  g_layer.store(&g_system_layer);
  g_wait_ms.store(kSystemWait.count());
}

}  // namespace tandemix::bridge
