#pragma once
// What the web-view shell needs to know to start: the window record, the page policy, the grant
// check and the updater hooks. Filled by start-up from the embedded application context.

#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/cancel_flag.h"

namespace tandemix::webview {

struct WindowSettings {
  std::string label = "main";
  std::string page = "index.html";
  std::string title = "Tandemix";
  int width = 1280;
  int height = 800;
  int min_width = 900;
  int min_height = 500;
  bool resizable = true;
  bool file_drop = true;
};

// The shell's own operations a page may ask for (window geometry, updater, events), by family and
// operation name. Implemented outside the shell so that grants stay data of the configuration.
using GrantCheck = std::function<bool(std::string_view label, std::string_view family, std::string_view op)>;

// The updater plugin as the shell offers it to pages. Both calls block; the shell runs each on a
// thread of its own and sets the cancel flag when the program quits. `check` answers null or the
// update record; `install` reports progress events ({"event":"Started"|"Progress"|"Finished",
// "data":{…}}) and returns once installed. Both throw std::runtime_error with the message on
// failure.
struct UpdaterHooks {
  std::function<nlohmann::json(const CancelFlag& cancel)> check;
  std::function<void(const nlohmann::json& update, const std::function<void(const nlohmann::json&)>& on_event,
                     const CancelFlag& cancel)>
      install;
};

struct ShellConfig {
  std::string application_id = "com.tovik.tandemix";
  WindowSettings main_window;
  std::string content_security_policy;
  GrantCheck grants;
  UpdaterHooks updater;
  std::string data_dir;            // persistent browser storage (shared by all windows)
  bool automation = false;         // WebDriver may control the program (test runs only)
  // When another instance already runs: activate this application action there and end. Empty:
  // a second start only activates the running instance.
  std::string hand_over_action;
};

}  // namespace tandemix::webview
