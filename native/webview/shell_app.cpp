#include "webview/shell_app.h"

#include <glib-unix.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "webview/bridge_script.h"
#include "webview/launch_path.h"
#include "webview/preferred_language.h"
#include "webview/shell_app_impl.h"
#include "webview/updater_install.h"

namespace tandemix::webview {

namespace {

WebKitWebContext* make_web_context(const ShellConfig& config) {
  std::string data = config.data_dir.empty() ? std::string() : config.data_dir + "/web";
  std::string cache = config.data_dir.empty() ? std::string() : config.data_dir + "/web-cache";
  WebKitWebsiteDataManager* manager =
      data.empty() ? webkit_website_data_manager_new(nullptr)
                   : webkit_website_data_manager_new("base-data-directory", data.c_str(),
                                                     "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);

  // The page's automatic language reads navigator.language; take it from the environment so
  // that it works even where that locale is not generated.
  std::string language = preferred_language_from_environment();
  if (!language.empty()) {
    const gchar* languages[] = {language.c_str(), nullptr};
    webkit_web_context_set_preferred_languages(context, languages);
  }
  return context;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data);

WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer data) {
  auto* impl = static_cast<ShellApp::Impl*>(data);
  AppWindow* main = impl->find_window(impl->config.main_window.label);
  if (!main) main = impl->create_window(impl->config.main_window.label);
  return main ? main->view : nullptr;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Tandemix");
  webkit_application_info_set_version(info, 0, 5, 18);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), data);
}

void on_activate(GtkApplication*, gpointer data) {
  auto* impl = static_cast<ShellApp::Impl*>(data);
  if (!impl->ready) {
    impl->ready = true;
    impl->create_window(impl->config.main_window.label);
    if (impl->setup_hook) {
      std::string error;
      if (!impl->setup_hook(*impl->self, &error)) {
        std::fprintf(stderr, "Tandemix: start-up failed: %s\n", error.c_str());
        impl->setup_failed = true;
        g_application_quit(G_APPLICATION(impl->gtk_app));
      }
    }
    return;
  }
  // A later activation is a second launch of the program: with no visible window, open one.
  if (impl->run_event_hook) impl->run_event_hook(*impl->self, RunEvent::Reopen);
}

// When another instance holds the application id, activates `action` there and answers true;
// the first instance answers false and starts as usual.
bool handed_over(GApplication* application, const std::string& action) {
  GError* error = nullptr;
  if (!g_application_register(application, nullptr, &error)) {
    std::fprintf(stderr, "Tandemix: %s\n", error->message);
    g_error_free(error);
    return false;
  }
  if (!g_application_get_is_remote(application)) return false;
  g_action_group_activate_action(G_ACTION_GROUP(application), action.c_str(), nullptr);
  // The activation is a message without an answer: it must have left before this process ends.
  if (GDBusConnection* bus = g_application_get_dbus_connection(application)) g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  return true;
}

// A termination request (log-out, kill, Ctrl+C in a terminal) ends the program the normal way,
// so the exit clean-up runs and the web storage is written out.
gboolean on_termination_signal(gpointer data) {
  g_application_quit(G_APPLICATION(static_cast<ShellApp::Impl*>(data)->gtk_app));
  return G_SOURCE_CONTINUE;
}

void on_shutdown(GApplication*, gpointer data) {
  auto* impl = static_cast<ShellApp::Impl*>(data);
  {
    std::lock_guard<std::mutex> lock(impl->events_mu);
    impl->shutting_down = true;
  }
  // A check or download still running is cancelled; its thread gets a second to end.
  if (!impl->updater_runs->shut_down(std::chrono::seconds(1)))
    std::fprintf(stderr, "Tandemix: an update call did not end in time; it is left behind\n");
  if (impl->run_event_hook) impl->run_event_hook(*impl->self, RunEvent::Exit);
  // Close the pages so that their storage is handed to WebKit's storage process before we go.
  std::vector<GtkWidget*> open;
  for (auto& w : impl->windows) open.push_back(w->window);
  for (GtkWidget* window : open) gtk_widget_destroy(window);
}

// WebKit writes page storage on a short timer in its own process; give it that moment after the
// last page has closed, without waiting on anything that could hang.
void let_storage_settle() {
  gint64 until = g_get_monotonic_time() + 500 * 1000;
  while (g_get_monotonic_time() < until) {
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(10 * 1000);
  }
}

}  // namespace

ShellApp::ShellApp(ShellConfig config, CommandHandler handler, std::shared_ptr<ManagedState> state)
    : impl_(std::make_unique<Impl>()) {
  impl_->self = this;
  impl_->config = std::move(config);
  impl_->handler = std::move(handler);
  impl_->updater_runs = std::make_unique<UpdaterRuns>(impl_->config.updater);
  impl_->state = std::move(state);
  impl_->invocation_key = new_invocation_key();
  // The file as the link named it at start; `run` prefers the path the program was launched by.
  // Never /proc/self/exe itself: after an update that still leads to the replaced program.
  if (auto executable = running_executable_path()) impl_->executable = executable.value();
}

ShellApp::~ShellApp() {
  impl_->windows.clear();
  if (impl_->web_context) g_object_unref(impl_->web_context);
  if (impl_->gtk_app) g_object_unref(impl_->gtk_app);
  uninstall_menu_bar_model(impl_.get());
}

void ShellApp::set_setup_hook(SetupHook hook) { impl_->setup_hook = std::move(hook); }
void ShellApp::set_run_event_hook(RunEventHook hook) { impl_->run_event_hook = std::move(hook); }
ManagedState& ShellApp::state() { return *impl_->state; }
const ShellConfig& ShellApp::config() const { return impl_->config; }
GtkApplication* ShellApp::gtk_application() const { return impl_->gtk_app; }

int ShellApp::run(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) impl_->argv.emplace_back(argv[i]);
  if (argc > 0) {
    const char* search = std::getenv("PATH");
    char* here = ::getcwd(nullptr, 0);
    if (auto launched = launch_path(argv[0], search ? search : "", here ? here : "/")) impl_->executable = *launched;
    std::free(here);
  }
  // Without a display GTK would go on and abort at the first window; say why and stop instead.
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = std::getenv("WAYLAND_DISPLAY");
    if (!display || !*display) display = std::getenv("DISPLAY");
    std::fprintf(stderr, "Tandemix: cannot open the display %s\n", display && *display ? display : "(none set)");
    return 1;
  }
  // Test runs under WebDriver start many instances; they must not hand over to each other.
  auto flags = impl_->config.automation ? G_APPLICATION_NON_UNIQUE : G_APPLICATION_DEFAULT_FLAGS;
  impl_->gtk_app = gtk_application_new(impl_->config.application_id.c_str(), flags);
  if (!impl_->config.hand_over_action.empty() && !impl_->config.automation &&
      handed_over(G_APPLICATION(impl_->gtk_app), impl_->config.hand_over_action)) {
    // Left to the process's end: a registered application freed outside g_application_run
    // warns that it never unregistered.
    impl_->gtk_app = nullptr;
    return 0;
  }
  impl_->web_context = make_web_context(impl_->config);
  install_menu_bar_model(impl_.get());
  register_app_scheme(impl_->web_context, impl_.get());
  if (impl_->config.automation) {
    webkit_web_context_set_automation_allowed(impl_->web_context, TRUE);
    g_signal_connect(impl_->web_context, "automation-started", G_CALLBACK(on_automation_started), impl_.get());
  }
  g_signal_connect(impl_->gtk_app, "activate", G_CALLBACK(on_activate), impl_.get());
  g_signal_connect(impl_->gtk_app, "shutdown", G_CALLBACK(on_shutdown), impl_.get());
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP})
    g_unix_signal_add(signal_number, on_termination_signal, impl_.get());
  // Our own switches are not GApplication options.
  int status = g_application_run(G_APPLICATION(impl_->gtk_app), 1, argv);
  g_object_unref(impl_->web_context);
  impl_->web_context = nullptr;
  let_storage_settle();
  if (impl_->restart_requested) return exec_again();
  return impl_->setup_failed ? 1 : status;
}

int ShellApp::exec_again() {
  std::vector<std::string> argv = impl_->argv;
  if (argv.empty()) argv.push_back(impl_->executable);
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  if (!impl_->executable.empty()) ::execv(impl_->executable.c_str(), args.data());
  std::fprintf(stderr, "Tandemix: restart failed: %s: %s\n", impl_->executable.c_str(), std::strerror(errno));
  return 1;
}

std::string ShellApp::open_new_window() {
  std::string label = "win-" + std::to_string(impl_->next_window_number.fetch_add(1));
  if (!impl_->gtk_app || !impl_->ready) {
    std::fprintf(stderr, "Neues Fenster konnte nicht erstellt werden: %s\n", "the application is not running");
    return label;
  }
  impl_->create_window(label);
  return label;
}

bool ShellApp::any_window_visible() const {
  for (auto& w : impl_->windows)
    if (gtk_widget_get_visible(w->window)) return true;
  return false;
}

// The loop ends as at any exit, so pages hand their storage to WebKit; `run` then starts the
// program again in this process.
void ShellApp::restart() {
  {
    // A restart that was waiting (for an update being installed) when the user quit is dropped:
    // the program ends as asked.
    std::lock_guard<std::mutex> lock(impl_->events_mu);
    if (impl_->shutting_down) return;
  }
  impl_->restart_requested = true;
  if (impl_->gtk_app) g_application_quit(G_APPLICATION(impl_->gtk_app));
}

AppWindow* ShellApp::Impl::find_window(const std::string& label) {
  for (auto& w : windows)
    if (w->label == label) return w.get();
  return nullptr;
}

AppWindow* ShellApp::Impl::find_window(WebKitWebView* view) {
  for (auto& w : windows)
    if (w->view == view) return w.get();
  return nullptr;
}

void ShellApp::Impl::forget_window(AppWindow* window) {
  for (auto it = windows.begin(); it != windows.end(); ++it) {
    if (it->get() == window) {
      windows.erase(it);
      return;
    }
  }
}

}  // namespace tandemix::webview
