#pragma once
// One folder watcher per pane id for the whole application; each reports changes of its folder
// as the event "pane-changed" to every window.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace tandemix {

class FolderWatch;
class AppHandle;

// The registry of pane watchers; managed state, shared by all windows.
class WatcherManager {
 public:
  WatcherManager();
  ~WatcherManager();
  WatcherManager(const WatcherManager&) = delete;
  WatcherManager& operator=(const WatcherManager&) = delete;

  // Puts `watch` in place for the pane; a watcher the pane had is stopped before this returns.
  void replace(const std::string& pane_id, std::unique_ptr<FolderWatch> watch);
  // Stops and removes the pane's watcher; nothing happens when it has none.
  void remove(const std::string& pane_id);

 private:
  std::mutex mu_;
  // Guarded by mu_. Dropping a value stops its watch and waits for its thread, under mu_;
  // watch threads never take mu_, so that wait cannot deadlock.
  std::unordered_map<std::string, std::unique_ptr<FolderWatch>> watchers_;
};

// Watches the folder `path` (tilde-expanded here) for the pane; none on success, else the error
// text ("Pfad ist kein Verzeichnis: <expanded path>" or the watcher's own). A failure keeps the
// pane's earlier watcher.
std::optional<std::string> watch_path(WatcherManager& manager, AppHandle& app,
                                      const std::string& pane_id, const std::string& path);

// Stops the pane's watcher, if any.
void unwatch_pane(WatcherManager& manager, const std::string& pane_id);

// Sends "pane-changed" {paneId, path} to every window, the path's bytes in their text form;
// never fails.
void emit_pane_changed(AppHandle& app, const std::string& pane_id, const std::string& path);

}  // namespace tandemix
