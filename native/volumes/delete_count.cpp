/*
 * Recursive count in which a folder adds one for itself to whatever its children return. The
 * cancel flag and the clock are looked at on entry to each call, so once per entry, and the same
 * absolute deadline is handed down unchanged.
 */
#include "volumes/delete_count.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "core/path_text.h"
#include "platform/folder_reader.h"

namespace tandemix::volumes {

Result<std::uint64_t> count_delete_entries(const std::string& path, const CancelFlag& cancel,
                                           DeleteClock::time_point deadline,
                                           const std::function<DeleteClock::time_point()>& now) {
  if (cancel.is_cancelled()) return IoError::own(IoErrorKind::Interrupted, "Zählen abgebrochen", path);
  if (now() >= deadline) return IoError::own(IoErrorKind::Other, "Zählen dauert zu lange", path);
  if (has_nul_byte(path)) return nul_byte_error();
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::uint64_t{0};
    return IoError::from_errno(errno, path);
  }
  if (!S_ISDIR(st.st_mode)) return std::uint64_t{1};
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // Gone since the lstat above: it still counts as the one entry seen there.
    if (errno == ENOENT) return std::uint64_t{1};
    return IoError::from_errno(errno, path);
  }
  Result<std::vector<FolderEntry>> children = read_folder_fd(fd, path);
  if (!children) return children.error();
  // A folder with two files and an empty subfolder gives 1 + 1 + 1 + 1 = 4.
  std::uint64_t total = 1;
  for (const FolderEntry& child : children.value()) {
    Result<std::uint64_t> counted = count_delete_entries(join_path(path, child.name), cancel, deadline, now);
    // A child that vanished is passed over; other errors, cancel and deadline included, discard
    // the partial total.
    if (counted) {
      total += counted.value();
    } else if (counted.error().kind != IoErrorKind::NotFound) {
      return counted.error();
    }
  }
  return total;
}

}  // namespace tandemix::volumes
