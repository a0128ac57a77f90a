#include "volumes/delete_tree.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>

#include "core/path_text.h"
#include "volumes/delete_folders.h"
#include "volumes/delete_retry.h"

namespace tandemix::volumes {
namespace {

constexpr int kRounds = 3;
constexpr auto kRoundPause = std::chrono::milliseconds(400);

// `listed_folder`: the type the folder listing gave (links not followed); none: read it first.
Status delete_entry_tree(const DeleteEntryRef& entry, DeleteProgress& progress, std::optional<bool> listed_folder);

// Removes what is inside the open folder, each entry by its own tree.
Status delete_folder_contents(int folder_fd, const std::string& path, DeleteProgress& progress) {
  Result<std::vector<ListedEntry>> entries = list_folder(folder_fd, path);
  if (!entries) return entries.error();
  for (const ListedEntry& child : entries.value()) {
    if (progress.cancelled()) return delete_cancelled_error();
    Status removed = delete_entry_tree({folder_fd, child.name, join_path(path, child.name)}, progress, child.is_folder);
    if (!removed && removed.error().kind != IoErrorKind::NotFound) return removed;
  }
  return ok_status();
}

Status remove_single(const DeleteEntryRef& entry, DeleteProgress& progress) {
  Status removed = remove_with_backoff(entry, false, progress.cancel, progress.calls);
  if (!removed) return removed;
  add_deleted_entry(progress, entry.path);
  return ok_status();
}

Status delete_entry_tree(const DeleteEntryRef& entry, DeleteProgress& progress, std::optional<bool> listed_folder) {
  if (progress.cancelled()) return delete_cancelled_error();
  // The listing's type spares a look-up per entry, which network file systems pay with a round
  // trip; an entry that became a folder since is read again.
  if (listed_folder == false) {
    Status removed = remove_single(entry, progress);
    if (removed || removed.error().code != EISDIR) return removed;
  } else if (!listed_folder) {
    const Result<bool> folder = entry_is_folder(entry.dirfd, entry.name, entry.path);
    if (!folder) return folder.error().kind == IoErrorKind::NotFound ? ok_status() : Status(folder.error());
    if (!folder.value()) return remove_single(entry, progress);
  }
  for (int round = 1;; ++round) {
    const int fd = open_folder_at(entry.dirfd, entry.name);
    if (fd >= 0) {
      FolderFd owned(fd);
      // A file system mounted here is never emptied; its folder's removal fails busy below.
      if (!is_other_mount(fd, entry.dirfd)) {
        Status emptied = delete_folder_contents(fd, entry.path, progress);
        if (!emptied) return emptied;
      }
    } else if (errno == ELOOP || errno == ENOTDIR) {
      return remove_single(entry, progress);  // swapped for a link or file since it was read
    } else if (errno != ENOENT) {
      return IoError::from_errno(errno, entry.path);
    }
    Status removed = remove_with_backoff(entry, true, progress.cancel, progress.calls);
    if (removed) {
      add_deleted_entry(progress, entry.path);
      return ok_status();
    }
    if (round == kRounds || !is_busy_error(removed.error())) return removed;
    if (progress.cancelled()) return delete_cancelled_error();
    progress.calls.sleep(kRoundPause);
  }
}

}  // namespace

Status delete_tree_with_retry(const std::string& path, DeleteProgress& progress) {
  if (progress.cancelled()) return delete_cancelled_error();
  Result<RequestedEntry> requested = open_requested_entry(path);
  if (!requested) {
    return requested.error().kind == IoErrorKind::NotFound ? ok_status() : Status(requested.error());
  }
  return delete_entry_tree({requested.value().parent.get(), requested.value().name, path}, progress, std::nullopt);
}

}  // namespace tandemix::volumes
