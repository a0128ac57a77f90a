#include "platform/folder_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

namespace tandemix {
namespace {

// Changes of the folder's contents and of the folder itself. Opens, reads and closes without
// writing are left out: listing the folder after each report would otherwise report again.
constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB |
                                IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                IN_ONLYDIR;

// A busy folder still reports at this many debounce intervals after its first change.
constexpr int kLongestDelayFactor = 4;

}  // namespace

Result<std::unique_ptr<FolderWatch>> FolderWatch::start(const std::string& folder,
                                                        std::chrono::milliseconds debounce,
                                                        BatchHandler on_batch) {
  if (folder.find('\0') != std::string::npos) return IoError::from_errno(EINVAL, folder);
  const int ifd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (ifd < 0) return IoError::from_errno(errno, folder);
  if (inotify_add_watch(ifd, folder.c_str(), kWatchMask) < 0) {
    const int err = errno;
    close(ifd);
    return IoError::from_errno(err, folder);
  }
  const int wfd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wfd < 0) {
    const int err = errno;
    close(ifd);
    return IoError::from_errno(err, folder);
  }
  std::unique_ptr<FolderWatch> watch(new FolderWatch(ifd, wfd, debounce, std::move(on_batch)));
  watch->thread_ = std::thread([w = watch.get()] { w->run(); });
  return watch;
}

FolderWatch::FolderWatch(int inotify_fd, int wake_fd, std::chrono::milliseconds debounce,
                         BatchHandler h)
    : inotify_fd_(inotify_fd), wake_fd_(wake_fd), debounce_(debounce), on_batch_(std::move(h)) {}

FolderWatch::~FolderWatch() {
  const uint64_t one = 1;
  // The counter cannot overflow with one write; the thread wakes from poll at once.
  [[maybe_unused]] ssize_t n = write(wake_fd_, &one, sizeof one);
  if (thread_.joinable()) thread_.join();
  close(inotify_fd_);
  close(wake_fd_);
}

void FolderWatch::run() {
  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> first_change;  // of the pending batch
  Clock::time_point last_change{};
  alignas(inotify_event) char buffer[16 * 1024];

  for (;;) {
    int timeout_ms = -1;
    if (first_change) {
      const auto due = std::min(last_change + debounce_, *first_change + kLongestDelayFactor * debounce_);
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now());
      // Round up so that the batch never falls due early.
      timeout_ms = left.count() < 0 ? 0 : static_cast<int>(left.count()) + 1;
    }
    pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {inotify_fd_, POLLIN, 0}};
    const int ready = poll(fds, 2, timeout_ms);
    if (ready < 0 && errno != EINTR) return;
    if (fds[0].revents) return;  // the watch is being dropped

    if (fds[1].revents & POLLIN) {
      const ssize_t n = read(inotify_fd_, buffer, sizeof buffer);
      if (n < 0 && errno != EAGAIN && errno != EINTR) {
        return;  // a failing source: the pending batch is an error batch and is dropped
      }
      if (n > 0) {
        // Every event counts, overflow and the folder's own removal included: the pane reloads
        // and finds out what happened. What changed is not looked at.
        const auto now = Clock::now();
        if (!first_change) first_change = now;
        last_change = now;
      }
    } else if (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL)) {
      return;
    }

    if (first_change) {
      const auto now = Clock::now();
      if (now >= last_change + debounce_ || now >= *first_change + kLongestDelayFactor * debounce_) {
        first_change.reset();
        on_batch_();
      }
    }
  }
}

}  // namespace tandemix
