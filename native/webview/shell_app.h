#pragma once
// The web-view application shell: one GtkApplication, one WebKit context with persistent storage,
// windows with a web view each, the app scheme, the command bridge and events to pages.

#include <functional>
#include <memory>
#include <string>

#include "core/invocation.h"
#include "webview/shell_config.h"

typedef struct _GtkApplication GtkApplication;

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

  // Runs the event loop until the application exits; returns the exit status. After restart()
  // it starts the program again instead of returning.
  int run(int argc, char** argv);

  // AppHandle
  void emit(const std::string& event, const nlohmann::json& payload) override;
  void emit_serialized(const std::string& event, std::string payload_json) override;
  void emit_to_focused(const std::string& event, const nlohmann::json& payload) override;
  // Opens "win-N" with the next number of the window counter. A window that cannot be created
  // still uses up its number; the reason goes to standard error.
  std::string open_new_window() override;
  bool any_window_visible() const override;
  void restart() override;

  // Any thread: an event for one window only.
  void emit_to(const std::string& label, const std::string& event, const nlohmann::json& payload);

  ManagedState& state();
  const ShellConfig& config() const;
  // The GTK application while the event loop runs (menus and actions hang on it); null before.
  GtkApplication* gtk_application() const;

  struct Impl;

 private:
  // Replaces the process with the program as it was launched, with the same arguments; returns
  // (non-zero) only when that fails.
  int exec_again();
  std::unique_ptr<Impl> impl_;
};

}  // namespace tandemix::webview
