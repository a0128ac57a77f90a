#pragma once
// The web-view application shell: one GtkApplication, one WebKit context with persistent storage,
// windows with a web view each, the app scheme, the command bridge and events to pages.

#include <functional>
#include <memory>
#include <string>

#include "core/invocation.h"
#include "webview/shell_config.h"

namespace tandemix::webview {

enum class RunEvent { Exit, Reopen };

class ShellApp final : public AppHandle {
 public:
  // Called once on the main thread after the window "main" exists; false fails the start-up with
  // the text in *error.
  using SetupHook = std::function<bool(ShellApp& app, std::string* error)>;
  using RunEventHook = std::function<void(ShellApp& app, RunEvent event)>;

  ShellApp(ShellConfig config, CommandHandler handler, std::shared_ptr<ManagedState> state);
  ~ShellApp() override;

  void set_setup_hook(SetupHook hook);
  void set_run_event_hook(RunEventHook hook);

  // Runs the event loop until the application exits; returns the exit status.
  int run(int argc, char** argv);

  // AppHandle
  void emit(const std::string& event, const nlohmann::json& payload) override;
  void emit_serialized(const std::string& event, std::string payload_json) override;
  void emit_to_focused(const std::string& event, const nlohmann::json& payload) override;
  std::string open_new_window() override;
  bool any_window_visible() const override;
  void restart() override;

  // Any thread: an event for one window only.
  void emit_to(const std::string& label, const std::string& event, const nlohmann::json& payload);

  ManagedState& state();
  const ShellConfig& config() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tandemix::webview
