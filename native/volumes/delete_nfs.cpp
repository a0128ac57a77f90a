#include "volumes/delete_nfs.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_set>

#include "core/path_text.h"
#include "volumes/delete_folders.h"
#include "volumes/gvfs_links.h"
#include "volumes/removal_workers.h"

namespace tandemix::volumes {
namespace {

constexpr std::size_t kMaxWorkers = 8;
constexpr std::size_t kChannelCapacity = 8;

struct RemovalMessage {
  std::size_t index;
  Status result;
};

// A bounded channel from the workers to the calling thread; closed when every sender has left.
class ResultChannel {
 public:
  void add_sender() {
    std::lock_guard<std::mutex> lock(mu_);
    ++senders_;
  }
  void drop_sender() {
    std::lock_guard<std::mutex> lock(mu_);
    --senders_;
    readable_.notify_all();
  }
  // Waits while the channel is full.
  void send(RemovalMessage message) {
    std::unique_lock<std::mutex> lock(mu_);
    writable_.wait(lock, [&] { return queue_.size() < kChannelCapacity; });
    queue_.push_back(std::move(message));
    readable_.notify_one();
  }
  // None once the channel is empty and closed.
  std::optional<RemovalMessage> receive() {
    std::unique_lock<std::mutex> lock(mu_);
    readable_.wait(lock, [&] { return !queue_.empty() || senders_ == 0; });
    if (queue_.empty()) return std::nullopt;
    RemovalMessage message = std::move(queue_.front());
    queue_.pop_front();
    writable_.notify_one();
    return message;
  }

 private:
  std::mutex mu_;
  std::condition_variable readable_, writable_;
  std::deque<RemovalMessage> queue_;
  std::size_t senders_ = 0;
};

// One folder's removal, shared by the workers that take part in it. Each task holds it, so it
// stays valid until the last worker has let go of it, after the calling thread has moved on.
struct SharedRemoval {
  SharedRemoval(const std::vector<DeleteEntryRef>& files_in, const CancelFlag& cancel_in, const DeleteCalls& calls_in)
      : files(files_in), cancel(cancel_in), calls(calls_in) {}
  const std::vector<DeleteEntryRef>& files;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  const CancelFlag& cancel;
  const DeleteCalls& calls;
  ResultChannel channel;
};

// Body of one worker's part in a folder: takes files by index until none is left, the run is
// cancelled or another worker has failed. A file it is waiting out is finished first. Dropping
// its sending end is its last touch of the folder's files.
void delete_worker(SharedRemoval& shared) {
  while (!shared.stop.load() && !shared.cancel.is_cancelled()) {
    const std::size_t i = shared.next.fetch_add(1);
    if (i >= shared.files.size()) break;
    Status result = delete_entry_with_retry(shared.files[i], false, shared.cancel, shared.calls);
    if (!result) shared.stop.store(true);
    shared.channel.send({i, std::move(result)});
  }
  shared.channel.drop_sender();
}

// The run's workers, made when first needed; min(files, 8) of them exist afterwards unless the
// system refuses threads. Answers how many can take part.
std::size_t ready_workers(DeleteProgress& progress, std::size_t files) {
  if (!progress.removal_workers) progress.removal_workers = std::make_shared<RemovalWorkers>(kMaxWorkers);
  const std::size_t before = progress.removal_workers->started();
  const std::size_t ready = progress.removal_workers->ensure(files);
  progress.workers_started += ready - before;
  return std::min(ready, files);
}

Status remove_one(const DeleteEntryRef& entry, bool as_folder, DeleteProgress& progress) {
  Status removed = delete_entry_with_retry(entry, as_folder, progress.cancel, progress.calls);
  if (removed) add_deleted_entry(progress, entry.path);
  return removed;
}

Status remove_link_through_gvfs(const std::string& path, DeleteProgress& progress) {
  Status removed = remove_gvfs_link(path);
  if (removed) add_deleted_entry(progress, path);
  return removed;
}

// On a GVfs share: removes the folder's links through GVfs (its FUSE folder would show a folder
// link as the folder it points to, and the delete would empty that), and answers their names,
// which the folder's own listing must then pass over.
Result<std::unordered_set<std::string>> remove_gvfs_links_in(const std::string& folder, DeleteProgress& progress) {
  Result<std::unordered_set<std::string>> links = gvfs_link_names(folder);
  if (!links) return links.error();
  for (const std::string& name : links.value()) {
    if (progress.cancelled()) return delete_cancelled_error();
    Status removed = remove_link_through_gvfs(join_path(folder, name), progress);
    if (!removed) return removed.error();
  }
  return links;
}

struct StackEntry {
  FolderFd parent;
  std::string name;
  std::string path;
  bool visited;
  bool listed_folder = false;  // a folder by its parent's listing: opened without a look-up first
};

}  // namespace

Status remove_files_parallel(const std::vector<DeleteEntryRef>& files, DeleteProgress& progress) {
  const std::size_t workers = ready_workers(progress, files.size());
  std::optional<IoError> first_error;
  if (workers == 0) {
    for (const DeleteEntryRef& file : files) {
      if (progress.cancelled()) break;
      Status removed = remove_one(file, false, progress);
      if (!removed) return removed;
    }
  } else {
    auto shared = std::make_shared<SharedRemoval>(files, progress.cancel, progress.calls);
    // Every sender is counted before any starts, so the channel cannot close early.
    for (std::size_t i = 0; i < workers; ++i) shared->channel.add_sender();
    for (std::size_t i = 0; i < workers; ++i) progress.removal_workers->post([shared] { delete_worker(*shared); });
    while (std::optional<RemovalMessage> message = shared->channel.receive()) {
      if (message->result) {
        add_deleted_entry(progress, files[message->index].path);
      } else if (!first_error) {
        first_error = message->result.error();
      }
    }
  }
  if (first_error) return *first_error;
  if (progress.cancelled()) return delete_cancelled_error();
  return ok_status();
}

Status delete_nfs_tree(const std::string& path, DeleteProgress& progress) {
  report_delete_path(progress, path);
  // A link on a GVfs share looks like what it points to (or missing) through the FUSE folder.
  const bool on_gvfs_share = is_in_gvfs_share(path);
  if (on_gvfs_share) {
    const Result<bool> link = is_gvfs_link(path);
    if (!link) return link.error().kind == IoErrorKind::NotFound ? ok_status() : Status(link.error());
    if (link.value()) return remove_link_through_gvfs(path, progress);
  }
  Result<RequestedEntry> requested = open_requested_entry(path);
  if (!requested) {
    if (requested.error().kind == IoErrorKind::NotFound) return ok_status();
    return requested.error();
  }
  std::vector<StackEntry> stack;
  stack.push_back({requested.value().parent, requested.value().name, path, false});
  while (!stack.empty()) {
    if (progress.cancelled()) return delete_cancelled_error();
    StackEntry entry = std::move(stack.back());
    stack.pop_back();
    const DeleteEntryRef ref{entry.parent.get(), entry.name, entry.path};
    if (entry.visited) {
      Status removed = remove_one(ref, true, progress);
      if (!removed) return removed;
      continue;
    }
    const Result<bool> folder = entry.listed_folder ? Result<bool>(true) : entry_is_folder(ref.dirfd, ref.name, ref.path);
    if (!folder) {
      if (folder.error().kind == IoErrorKind::NotFound) continue;
      return folder.error();
    }
    if (!folder.value()) {
      Status removed = remove_one(ref, false, progress);
      if (!removed) return removed;
      continue;
    }
    const int fd = open_folder_at(ref.dirfd, ref.name);
    if (fd < 0) {
      if (errno == ELOOP || errno == ENOTDIR) {  // swapped for a link since it was read
        Status removed = remove_one(ref, false, progress);
        if (!removed) return removed;
        continue;
      }
      if (errno == ENOENT && entry.listed_folder) continue;  // gone since it was listed
      return IoError::from_errno(errno, ref.path);
    }
    FolderFd folder_fd(fd);
    // Another file system mounted here is not entered: removing its folder fails busy.
    if (is_other_mount(fd, ref.dirfd)) {
      stack.push_back({entry.parent, entry.name, entry.path, true});
      continue;
    }
    Result<std::vector<ListedEntry>> listed = list_folder(fd, ref.path);
    if (!listed) return listed.error();
    if (progress.cancelled()) return delete_cancelled_error();
    std::unordered_set<std::string> links;
    if (on_gvfs_share) {
      Result<std::unordered_set<std::string>> removed = remove_gvfs_links_in(ref.path, progress);
      if (!removed) return removed.error();
      links = std::move(removed.value());
    }
    std::vector<DeleteEntryRef> files;
    std::vector<std::string> subfolders;
    for (const ListedEntry& child : listed.value()) {
      if (links.count(child.name) > 0) continue;
      if (child.is_folder) {
        subfolders.push_back(child.name);
      } else {
        files.push_back({fd, child.name, join_path(ref.path, child.name)});
      }
    }
    if (files.size() >= 2) {
      Status removed = remove_files_parallel(files, progress);
      if (!removed) return removed;
    } else if (files.size() == 1) {
      Status removed = remove_one(files.front(), false, progress);
      if (!removed) return removed;
    }
    stack.push_back({entry.parent, entry.name, entry.path, true});
    for (std::string& name : subfolders) {
      std::string child_path = join_path(ref.path, name);
      stack.push_back({folder_fd, std::move(name), std::move(child_path), false, true});
    }
  }
  return ok_status();
}

}  // namespace tandemix::volumes
