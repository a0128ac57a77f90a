// Opening files with a chosen application and making one the default, through GIO: applications
// are desktop entries, content types come from the file (or its name), and GIO expands the
// entry's field codes itself, so no command line is ever put together here.
#include <gdk/gdk.h>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bridge/app_order.h"
#include "bridge/bridge_call.h"
#include "bridge/default_app_layer.h"
#include "bridge/main_thread.h"
#include "bridge/tx_bridge.h"
#include "core/path_text.h"

namespace tandemix::bridge {

namespace {

constexpr std::chrono::milliseconds kOpenWait{30000};

struct Unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using AppRef = std::unique_ptr<GAppInfo, Unref>;

// The application of a desktop entry file; null, with the outcome failed, when it loads none.
AppRef load_application(const std::string& path, Outcome& outcome) {
  AppRef app(G_APP_INFO(g_desktop_app_info_new_from_filename(path.c_str())));
  if (!app) outcome.fail(TX_FAILED, "not an application: " + lossy_text(path));
  return app;
}

// Whether something can be opened at the path; fails the outcome with "<path>: <error>" if not.
bool file_is_there(const std::string& path, Outcome& outcome) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return true;
  outcome.fail(TX_FAILED, lossy_text(path) + ": " + os_error_text(errno));
  return false;
}

// The file's content type; for a file that cannot be read, the type its name suggests.
std::string content_type_of(const std::string& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  GFileInfo* info = g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE,
                                      nullptr, nullptr);
  g_object_unref(file);
  std::string type;
  if (info) {
    if (const char* found = g_file_info_get_content_type(info)) type = found;
    g_object_unref(info);
  }
  if (type.empty()) {
    gchar* guessed = g_content_type_guess(path.c_str(), nullptr, 0, nullptr);
    type = guessed;
    g_free(guessed);
  }
  return type;
}

// The path of the application's desktop entry; empty for an application that has none.
std::string entry_path(GAppInfo* app) {
  if (!G_IS_DESKTOP_APP_INFO(app)) return {};
  const char* file = g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(app));
  return file ? file : "";
}

std::string last_component(const std::string& path) {
  const auto split = split_last_component(path);
  return split ? std::string(split->name) : path;
}

// Main thread: the applications for a content type.
std::vector<OpenWithEntry> open_with_entries(const std::string& type) {
  AppRef fallback(g_app_info_get_default_for_type(type.c_str(), FALSE));
  const std::string default_path = fallback ? entry_path(fallback.get()) : std::string();
  std::vector<OpenWithEntry> entries;
  std::set<std::string> seen;
  GList* apps = g_app_info_get_all_for_type(type.c_str());
  for (GList* it = apps; it; it = it->next) {
    auto* app = G_APP_INFO(it->data);
    std::string file = entry_path(app);
    if (file.empty() || !seen.insert(file).second) continue;
    const char* shown = g_app_info_get_display_name(app);
    std::string name = shown && *shown ? shown : last_component(file);
    const bool is_default = !default_path.empty() && default_path == file;
    entries.push_back({std::move(name), std::move(file), is_default});
  }
  g_list_free_full(apps, g_object_unref);
  sort_open_with(entries);
  return entries;
}

// Main thread: launches the application with the files, once or once per file as its entry says.
void launch(const std::vector<std::string>& paths, const std::string& app_path, Outcome& outcome) {
  AppRef app = load_application(app_path, outcome);
  if (!app) return;
  for (const std::string& path : paths) {
    if (!file_is_there(path, outcome)) return;
  }
  GList* files = nullptr;
  for (auto it = paths.rbegin(); it != paths.rend(); ++it) files = g_list_prepend(files, g_file_new_for_path(it->c_str()));
  GdkDisplay* display = gdk_display_get_default();
  GdkAppLaunchContext* context = display ? gdk_display_get_app_launch_context(display) : nullptr;
  GError* error = nullptr;
  const gboolean started = g_app_info_launch(app.get(), files, context ? G_APP_LAUNCH_CONTEXT(context) : nullptr, &error);
  g_list_free_full(files, g_object_unref);
  if (context) g_object_unref(context);
  if (!started) {
    outcome.fail(TX_FAILED, error && error->message && *error->message ? error->message : "open failed");
  }
  g_clear_error(&error);
}

// Work that signals call->done when its answer is in (and never throws): on the main thread it runs
// inside the call and must have answered when it returns (else `late` with -4); from another
// thread it is handed over and awaited at most `limit`.
std::int32_t run_and_answer(const std::shared_ptr<PendingCall>& call, const std::function<void()>& work,
                            std::chrono::milliseconds limit, const std::string& late, char** err) {
  if (!on_main_thread()) return await_on_main(call, work, limit, TX_EXCEPTION, late, err);
  work();
  if (!call->done.wait(std::chrono::milliseconds(0))) {
    Outcome timed_out;
    timed_out.fail(TX_TIMED_OUT, late);
    return finish(timed_out, err);
  }
  return finish(call->outcome, err);
}

}  // namespace

}  // namespace tandemix::bridge

extern "C" int32_t tx_open_with_apps(const char* path, char** json, char** err) {
  using namespace tandemix::bridge;
  if (json) *json = nullptr;
  if (err) *err = nullptr;
  Outcome outcome;
  if (!path || !json) {
    outcome.fail(TX_INVALID_ARGUMENTS, "invalid arguments");
    return finish(outcome, err);
  }
  // The file's type is read on the calling thread: a drive that does not answer holds up that
  // thread, never the window.
  std::string type;
  guarded(outcome, TX_EXCEPTION, [&] { type = content_type_of(path); });
  std::string text;
  if (outcome.status == TX_OK) {
    run_on_main_and_wait([&] { guarded(outcome, TX_EXCEPTION, [&] { text = open_with_json(open_with_entries(type)); }); });
  }
  if (outcome.status != TX_OK) return finish(outcome, err);
  *json = heap_copy(text);
  if (!*json) {
    outcome.fail(TX_OUT_OF_MEMORY, "oom");
    return finish(outcome, err);
  }
  return TX_OK;
}

extern "C" int32_t tx_open_with(const char* const* paths, int32_t count, const char* app_path, char** err) {
  using namespace tandemix::bridge;
  if (err) *err = nullptr;
  auto call = std::make_shared<PendingCall>();
  if (!paths || !app_path || count < 1) {
    call->outcome.fail(TX_INVALID_ARGUMENTS, "invalid arguments");
    return finish(call->outcome, err);
  }
  std::vector<std::string> files;
  for (int32_t i = 0; i < count; ++i) {
    if (paths[i] && *paths[i]) files.emplace_back(paths[i]);
  }
  if (files.empty()) {
    call->outcome.fail(TX_INVALID_ARGUMENTS, "no valid paths");
    return finish(call->outcome, err);
  }
  const std::string app(app_path);
  return run_and_answer(
      call,
      [call, files, app] {
        guarded(call->outcome, TX_EXCEPTION, [&] { launch(files, app, call->outcome); });
        call->done.signal();
      },
      kOpenWait, "Zeitüberschreitung beim Öffnen", err);
}

extern "C" int32_t tx_set_default_application(const char* app_path, const char* file_path, char** err) {
  using namespace tandemix::bridge;
  if (err) *err = nullptr;
  auto call = std::make_shared<PendingCall>();
  if (!app_path || !file_path) {
    call->outcome.fail(TX_INVALID_ARGUMENTS, "invalid arguments");
    return finish(call->outcome, err);
  }
  const std::string app_file(app_path), file(file_path);
  return run_and_answer(
      call,
      [call, app_file, file] {
        bool handed_over = false;
        guarded(call->outcome, TX_EXCEPTION, [&] {
          AppRef app = load_application(app_file, call->outcome);
          if (!app || !file_is_there(file, call->outcome)) return;
          default_app_layer().set_default(app.get(), content_type_of(file), [call](const std::optional<std::string>& error) {
            if (error) call->outcome.fail(TX_FAILED, *error);
            call->done.signal();
          });
          handed_over = true;
        });
        // A failure before the layer answers for itself, or an exception inside it, answers now.
        if (!handed_over) call->done.signal();
      },
      default_app_wait(), "Zeitüberschreitung beim Festlegen", err);
}
