/*
 * Keeps at most one folder watch per pane and reports changes to the page as "pane-changed"
 * events. watch_path checks the folder, starts a watch and hands it to the manager, which puts it
 * in place of the pane's former one; a mutex guards the map.
 */
#include "browse/watcher_manager.h"

#include <sys/stat.h>

#include <chrono>

#include "platform/folder_watch.h"
#include "platform/json_write.h"
#include "core/path_functions.h"
#include "core/path_text.h"
#include "core/invocation.h"

namespace tandemix {
namespace {

constexpr std::chrono::milliseconds kDebounce{250};

}  // namespace

WatcherManager::WatcherManager() = default;

WatcherManager::~WatcherManager() = default;

void WatcherManager::replace(const std::string& pane_id, std::unique_ptr<FolderWatch> watch) {
  std::lock_guard<std::mutex> lock(mu_);
  std::unique_ptr<FolderWatch>& slot = watchers_[pane_id];
  std::unique_ptr<FolderWatch> old = std::move(slot);
  slot = std::move(watch);
  old.reset();  // stops the old watch while the lock is held, as removal does
}

void WatcherManager::remove(const std::string& pane_id) {
  std::lock_guard<std::mutex> lock(mu_);
  watchers_.erase(pane_id);
}

std::optional<std::string> watch_path(WatcherManager& manager, AppHandle& app,
                                      const std::string& pane_id, const std::string& path) {
  const std::string expanded = expand_tilde(path);
  struct stat st {};
  // The NUL check must come first: stat reads the path as a C string and would test the shorter
  // path before the NUL.
  if (has_nul_byte(expanded) || stat(expanded.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return "Pfad ist kein Verzeichnis: " + show_nul_bytes(expanded);
  }
  AppHandle* app_handle = &app;  // the application outlives every watcher
  // The pane and path are captured as copies, since the callback runs after this function has
  // returned.
  auto watch = FolderWatch::start(expanded, kDebounce, [app_handle, pane_id, expanded] {
    emit_pane_changed(*app_handle, pane_id, expanded);
  });
  // A failed start returns before replace, so the pane keeps the watch it had.
  if (!watch.ok()) return watch.error().text_with_path();
  manager.replace(pane_id, std::move(watch.value()));
  return std::nullopt;
}

void unwatch_pane(WatcherManager& manager, const std::string& pane_id) { manager.remove(pane_id); }

void emit_pane_changed(AppHandle& app, const std::string& pane_id, const std::string& path) {
  try {
    app.emit_serialized("pane-changed", json_text(nlohmann::ordered_json{{"paneId", pane_id}, {"path", path}}));
  } catch (...) {
    // A report that cannot be built or queued is dropped; the next change reports again.
  }
}

}  // namespace tandemix
