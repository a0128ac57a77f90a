#pragma once
// One folder watcher per pane; reports changes as "pane-changed" events to every window.

namespace tandemix {

class WatcherManager {
 public:
  WatcherManager() = default;
  WatcherManager(const WatcherManager&) = delete;
  WatcherManager& operator=(const WatcherManager&) = delete;
};

}  // namespace tandemix
