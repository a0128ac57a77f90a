#pragma once
// Watching one folder (not its sub-folders) for changes to itself and its direct entries,
// with changes collected into debounced batches. The Linux counterpart is inotify.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/io_error.h"

namespace tandemix {

class FolderWatch {
 public:
  // Called on the watch thread once per batch of changes. It must not wait for the thread that
  // destroys the watch, nor destroy the watch itself.
  using BatchHandler = std::function<void()>;

  // Starts watching `folder` (links are followed; the folder itself must be a folder). A batch
  // is handed over once `debounce` has passed without further change, or at the latest
  // four intervals after its first change while changes go on.
  static Result<std::unique_ptr<FolderWatch>> start(const std::string& folder,
                                                    std::chrono::milliseconds debounce,
                                                    BatchHandler on_batch);

  // Stops watching at once and waits for the watch thread to end; no batch follows.
  ~FolderWatch();

  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

 private:
  FolderWatch(int inotify_fd, int wake_fd, std::chrono::milliseconds debounce, BatchHandler h);
  void run();

  const int inotify_fd_;
  const int wake_fd_;
  const std::chrono::milliseconds debounce_;
  const BatchHandler on_batch_;
  std::thread thread_;  // owned; joined by the destructor
};

}  // namespace tandemix
