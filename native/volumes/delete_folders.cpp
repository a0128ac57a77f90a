/*
 * Descriptor-based steps for walking a tree that may change meanwhile. A requested path is
 * resolved once into an open parent folder and a last name; from there folders are opened,
 * compared with their parent's mount and listed through descriptors. Full paths passed alongside
 * serve only for error texts.
 */
#include "volumes/delete_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/path_text.h"
#include "platform/folder_reader.h"

namespace tandemix::volumes {

FolderFd::FolderFd(int fd)
    : fd_(new int(fd), [](const int* p) {
        // A negative descriptor can be held too and is not closed.
        if (*p >= 0) close(*p);
        delete p;
      }) {}

Result<RequestedEntry> open_requested_entry(const std::string& path) {
  if (has_nul_byte(path)) return nul_byte_error();
  // "/a/b//" becomes "/a/b", while "/" keeps its only slash.
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const std::optional<PathSplit> split = split_last_component(trimmed);
  if (!split || split->name == "." || split->name == "..") {
    return IoError::own(IoErrorKind::InvalidInput, "Ungültiger Löschauftrag", path);
  }
  // open fails on an empty string, so an empty parent is spelled as the current folder.
  const std::string parent = split->parent.empty() ? std::string(".") : std::string(split->parent);
  const int fd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return IoError::from_errno(errno, parent);
  return RequestedEntry{FolderFd(fd), std::string(split->name)};
}

int open_folder_at(int parent, const std::string& name) {
  return openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool is_other_mount(int folder_fd, int parent_fd) {
  struct statx own {}, up {};
  if (statx(folder_fd, "", AT_EMPTY_PATH, STATX_INO, &own) != 0) return false;
  // The mask says whether the mark is reported at all; without it only the device numbers below
  // decide, which miss a bind mount from the same device.
  if ((own.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (own.stx_attributes & STATX_ATTR_MOUNT_ROOT)) {
    return true;
  }
  if (statx(parent_fd, "", AT_EMPTY_PATH, STATX_INO, &up) != 0) return false;
  return own.stx_dev_major != up.stx_dev_major || own.stx_dev_minor != up.stx_dev_minor;
}

Result<std::vector<ListedEntry>> list_folder(int folder_fd, const std::string& path) {
  // A copy of the descriptor: the reader closes what it is given, and the caller keeps its own.
  Result<std::vector<FolderEntry>> listed = read_folder_fd(dup(folder_fd), path);
  if (!listed) return listed.error();
  std::vector<ListedEntry> entries;
  entries.reserve(listed.value().size());
  for (FolderEntry& entry : listed.value()) {
    // A link to a folder has its own type, so it is listed as a non-folder and gets removed, not
    // entered.
    bool is_folder = entry.type == DT_DIR;
    if (entry.type == DT_UNKNOWN) {
      struct stat st {};
      if (fstatat(folder_fd, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) continue;
        return IoError::from_errno(errno, join_path(path, entry.name));
      }
      is_folder = S_ISDIR(st.st_mode);
    }
    // The name is moved out last, after the look-up and its error path have used it.
    entries.push_back({std::move(entry.name), is_folder});
  }
  return entries;
}

Result<bool> entry_is_folder(int parent, const std::string& name, const std::string& path) {
  struct stat st {};
  if (fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return IoError::from_errno(errno, path);
  return S_ISDIR(st.st_mode);
}

}  // namespace tandemix::volumes
