#pragma once
// Internals of the web-view shell, shared by the files of this folder only.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "webview/shell_app.h"
#include "webview/updater_runs.h"

namespace tandemix::webview {

inline constexpr const char* kAppScheme = "tandemix";
inline constexpr const char* kAppOrigin = "tandemix://app";

// One window with its web view. Owned by ShellApp::Impl; lives on the main thread.
struct AppWindow {
  std::string label;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* content = nullptr;
  GtkWidget* menu_bar = nullptr;  // above the view; hidden where the desktop shows the menus
  ShellApp::Impl* app = nullptr;

  // File drops from other programs (main thread).
  bool drag_inside = false;
  bool drag_data_requested = false;
  bool drop_requested = false;
  std::vector<std::string> drag_paths;
  int drag_x = 0, drag_y = 0;  // physical pixels

  // Last reported outer geometry, physical pixels (main thread).
  int last_x = -1, last_y = -1, last_width = -1, last_height = -1;
};

struct PendingEvent {
  enum class Target { All, Focused, One } target = Target::All;
  std::string label;  // Target::One
  std::string event;
  std::string payload_json;
};

struct ShellApp::Impl {
  ShellApp* self = nullptr;
  ShellConfig config;
  CommandHandler handler;
  std::shared_ptr<ManagedState> state;
  SetupHook setup_hook;
  RunEventHook run_event_hook;
  std::string invocation_key;
  std::vector<std::string> argv;
  std::string executable;  // the program file as it was launched (restart starts this path)
  bool restart_requested = false;  // main thread only

  GtkApplication* gtk_app = nullptr;
  WebKitWebContext* web_context = nullptr;
  GMenu* menu_bar_model = nullptr;  // the windows' menu bars: one section, the application's menu bar
  gulong shell_menus_handler = 0;   // on the default GtkSettings, while the shell lives
  std::vector<std::unique_ptr<AppWindow>> windows;  // main thread only
  std::atomic<std::uint32_t> next_window_number{1};  // never reset: labels are not reused
  bool ready = false;                                // main thread only
  bool setup_failed = false;

  std::unique_ptr<UpdaterRuns> updater_runs;  // made with the shell from config.updater

  std::mutex events_mu;                 // guards events, drain_scheduled and shutting_down
  std::deque<PendingEvent> events;
  bool drain_scheduled = false;
  bool shutting_down = false;           // set once the application shuts down: no event is queued after

  AppWindow* create_window(const std::string& label);
  AppWindow* find_window(const std::string& label);
  AppWindow* find_window(WebKitWebView* view);
  void forget_window(AppWindow* window);
  void queue_event(PendingEvent event);
  void deliver_events();  // main thread
};

// Wiring done by the individual files of the shell.
void register_app_scheme(WebKitWebContext* context, ShellApp::Impl* app);
void install_bridge(AppWindow* window);
void install_navigation_policy(AppWindow* window);
void install_file_drop(AppWindow* window);
void install_window_events(AppWindow* window);

// Makes app->menu_bar_model follow the application's menu bar, and the windows' bars follow the
// desktop's "gtk-shell-shows-menubar". Once, after the GTK application exists.
void install_menu_bar_model(ShellApp::Impl* app);
// Undoes install_menu_bar_model (nothing when it did not run).
void uninstall_menu_bar_model(ShellApp::Impl* app);
// A menu bar for a new window, shown as the desktop setting and the model say.
GtkWidget* new_window_menu_bar(ShellApp::Impl* app);
// True when the key press is the desktop's menu-bar key (F10) and the window shows its bar.
bool opens_menu_bar(AppWindow* window, GdkEventKey* event);

// Runs one of the shell's own operations ("family|op") for a window, after its grant check.
void run_shell_operation(AppWindow* window, const std::string& name, const nlohmann::json& args,
                         std::shared_ptr<Resolver> resolver);

// Thread-safe resolver answering one script message.
std::shared_ptr<Resolver> make_reply_resolver(WebKitScriptMessageReply* reply, JSCContext* context);

}  // namespace tandemix::webview
