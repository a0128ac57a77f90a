#pragma once
// The step that makes an application the default for a content type, behind a seam: the system's
// answers at once, a test's may answer late or never.

#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace tandemix::bridge {

// Called once with none on success, else the refusal's text; from any thread.
using DefaultAppDone = std::function<void(const std::optional<std::string>& error)>;

class DefaultAppLayer {
 public:
  virtual ~DefaultAppLayer() = default;
  // Main thread. Makes `app` the default for `content_type` and reports through `done`.
  virtual void set_default(GAppInfo* app, const std::string& content_type, DefaultAppDone done) = 0;
};

// The layer in use (the system's unless a test's is in scope) and how long a caller off the main
// thread waits for its answer (30 s unless a test says otherwise).
DefaultAppLayer& default_app_layer();
std::chrono::milliseconds default_app_wait();

// Tests only: uses `layer` and `wait` for the whole process while in scope (not nestable).
class ScopedDefaultAppLayer {
 public:
  ScopedDefaultAppLayer(DefaultAppLayer& layer, std::chrono::milliseconds wait);
  ~ScopedDefaultAppLayer();
  ScopedDefaultAppLayer(const ScopedDefaultAppLayer&) = delete;
  ScopedDefaultAppLayer& operator=(const ScopedDefaultAppLayer&) = delete;
};

}  // namespace tandemix::bridge
