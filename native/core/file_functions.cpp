#include "core/file_functions.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/path_text.h"

namespace tandemix {

namespace {

int system_exclusive_rename(const char* from, const char* to) {
  return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

int system_hard_link(const char* from, const char* to) { return link(from, to); }

constexpr RenameCalls kSystemRenameCalls{system_exclusive_rename, system_hard_link};

// The calls in use: the system's, or a test's replacement while one is in scope.
std::atomic<const RenameCalls*> g_rename_calls{&kSystemRenameCalls};

IoError already_exists_error() {
  return IoError::own(IoErrorKind::AlreadyExists, "Ziel existiert bereits");
}

// Why a path (trailing "/" already dropped) names nothing that may be removed: the root, or a
// last component "." or ".." that reaches a folder through another. None when it may go.
std::optional<IoError> unremovable_path_error(std::string_view trimmed, std::string_view given) {
  if (trimmed == "/") {
    return IoError::own(IoErrorKind::InvalidInput, "Pfad ist das Wurzelverzeichnis: " + lossy_text(given));
  }
  const std::size_t slash = trimmed.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
  if (last == "." || last == "..") {
    return IoError::own(IoErrorKind::InvalidInput, "Pfad endet auf „.“ oder „..“: " + lossy_text(given));
  }
  return std::nullopt;
}

// For file systems without exclusive renames. A non-folder is linked under the new name first,
// which the system refuses atomically when the name is taken; only folders (which cannot be
// linked) and file systems that refuse links fall back to a test followed by a plain rename.
Status rename_without_exclusive(const std::string& from, const std::string& to, const RenameCalls& calls) {
  struct stat st {};
  const bool is_dir = lstat(from.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  if (!is_dir) {
    if (calls.hard_link(from.c_str(), to.c_str()) == 0) {
      if (unlink(from.c_str()) == 0) return ok_status();
      const int err = errno;
      unlink(to.c_str());  // take back the second name so that nothing has changed
      return IoError::from_errno(err);
    }
    if (errno == EEXIST) return already_exists_error();
  }
  if (exists_no_follow(to)) return already_exists_error();
  if (rename(from.c_str(), to.c_str()) != 0) return IoError::from_errno(errno);
  return ok_status();
}

bool is_not_found(int err) { return kind_of_errno(err) == IoErrorKind::NotFound; }

// One open folder of the walk in remove_tree.
struct OpenDir {
  DIR* dir;
  std::string path;  // for error texts
  std::string name;  // its name inside the folder below it on the stack
  bool removed_any = false;  // in the current pass over its entries
};

// Closes every folder still open when the walk ends, however it ends.
struct DirStack {
  std::vector<OpenDir> levels;
  ~DirStack() {
    for (OpenDir& level : levels) closedir(level.dir);
  }
};

// Opens a folder by name relative to `at`, refusing a symbolic link; none with errno set.
DIR* open_dir_no_follow(int at, const char* name) {
  const int fd = openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;
  DIR* dir = fdopendir(fd);
  if (!dir) {
    const int err = errno;
    close(fd);
    errno = err;
  }
  return dir;
}

// The device of an open folder and whether it is the root of a mount; none with errno set.
struct FolderDevice {
  unsigned major, minor;
  bool mount_root;
};

std::optional<FolderDevice> folder_device(int fd) {
  struct statx st {};
  if (statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_INO, &st) != 0) return std::nullopt;
  const bool root = (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
                    (st.stx_attributes & STATX_ATTR_MOUNT_ROOT);
  return FolderDevice{st.stx_dev_major, st.stx_dev_minor, root};
}

// Removes everything inside the folder, walking by descriptors so that no symbolic link inside
// is ever followed and a folder swapped for a link midway is not entered. Iterative: depth is
// bounded by open descriptors, not by the stack. A folder is read again after a pass that
// removed something, because some file systems (network ones above all) skip entries when
// their folder changes while it is read. Stays on the top's file system: a mount inside is
// left whole and reported busy once the rest is removed, as rm --one-file-system does.
Status remove_contents(DIR* top, const std::string& top_path) {
  DirStack stack;
  stack.levels.push_back({top, top_path, {}});
  const std::optional<FolderDevice> top_device = folder_device(dirfd(top));
  if (!top_device) return IoError::from_errno(errno, top_path);
  std::optional<IoError> kept_mount;  // the first mount point left in place
  while (!stack.levels.empty()) {
    OpenDir& level = stack.levels.back();
    const int at = dirfd(level.dir);
    errno = 0;
    const dirent* entry = readdir(level.dir);
    if (!entry) {
      if (errno != 0) return IoError::from_errno(errno, level.path);
      if (level.removed_any) {
        level.removed_any = false;
        rewinddir(level.dir);
        continue;
      }
      const std::string name = level.name;
      const std::string path = level.path;
      closedir(level.dir);
      stack.levels.pop_back();
      if (stack.levels.empty()) break;
      if (unlinkat(dirfd(stack.levels.back().dir), name.c_str(), AT_REMOVEDIR) != 0) {
        // The folders above a kept mount point cannot be empty: the busy error says why.
        if (kept_mount && errno == ENOTEMPTY) continue;
        if (!is_not_found(errno)) return IoError::from_errno(errno, path);
      } else {
        stack.levels.back().removed_any = true;
      }
      continue;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = join_path(level.path, name);
    bool is_dir = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat st {};
      if (fstatat(at, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (is_not_found(errno)) continue;
        return IoError::from_errno(errno, path);
      }
      is_dir = S_ISDIR(st.st_mode);
    }
    if (is_dir) {
      if (DIR* child = open_dir_no_follow(at, entry->d_name)) {
        const std::optional<FolderDevice> device = folder_device(dirfd(child));
        if (!device) {
          const int err = errno;
          closedir(child);
          return IoError::from_errno(err, path);
        }
        // Another device, or a mount root (a bind mount of a folder keeps the device).
        if (device->mount_root || device->major != top_device->major ||
            device->minor != top_device->minor) {
          closedir(child);
          if (!kept_mount) kept_mount = IoError::from_errno(EBUSY, path);
          continue;
        }
        std::string child_name(name);
        stack.levels.push_back({child, path, std::move(child_name)});  // `level` is stale now
        continue;
      }
      if (is_not_found(errno)) continue;
      if (errno != ENOTDIR && errno != ELOOP) return IoError::from_errno(errno, path);
      // Replaced by a non-folder since it was listed: removed as such below.
    }
    if (unlinkat(at, entry->d_name, 0) != 0) {
      if (errno == EBUSY) {  // a file mounted over: the system keeps it, the rest may go
        if (!kept_mount) kept_mount = IoError::from_errno(EBUSY, path);
        continue;
      }
      if (!is_not_found(errno)) return IoError::from_errno(errno, path);
    } else {
      level.removed_any = true;
    }
  }
  if (kept_mount) return *kept_mount;
  return ok_status();
}

Status unlink_entry(const std::string& path) {
  if (unlink(path.c_str()) != 0 && !is_not_found(errno)) return IoError::from_errno(errno, path);
  return ok_status();
}

Status remove_tree(const std::string& path) {
  DIR* dir = open_dir_no_follow(AT_FDCWD, path.c_str());
  if (!dir) {
    if (is_not_found(errno)) return ok_status();
    // No longer a folder since its metadata was read: remove what is there now.
    if (errno == ENOTDIR || errno == ELOOP) return unlink_entry(path);
    return IoError::from_errno(errno, path);
  }
  Status emptied = remove_contents(dir, path);
  if (!emptied.ok()) return emptied;
  if (rmdir(path.c_str()) != 0 && !is_not_found(errno)) return IoError::from_errno(errno, path);
  return ok_status();
}

}  // namespace

bool exists_no_follow(std::string_view path) {
  if (has_nul_byte(path)) return false;
  struct stat st {};
  return lstat(std::string(path).c_str(), &st) == 0;
}

bool is_folder_no_follow(std::string_view path) {
  if (has_nul_byte(path)) return false;
  struct stat st {};
  return lstat(std::string(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Status rename_no_replace(std::string_view from, std::string_view to) {
  if (has_nul_byte(from) || has_nul_byte(to)) return nul_byte_error();
  const std::string source(from), destination(to);
  const RenameCalls& calls = *g_rename_calls.load();
  if (calls.exclusive_rename(source.c_str(), destination.c_str()) == 0) return ok_status();
  const int err = errno;
  if (err == EINVAL || err == ENOTSUP || err == ENOSYS) {
    return rename_without_exclusive(source, destination, calls);
  }
  return IoError::from_errno(err);
}

Status remove_path(std::string_view path) {
  if (has_nul_byte(path)) return nul_byte_error();
  // "link/" would make the system resolve the link and empty the folder it points to; a
  // trailing "/" names no further component, so the entry itself is what gets removed.
  std::string_view trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
  // Refused before anything is touched: "dir/." would be emptied before its removal failed.
  if (std::optional<IoError> refusal = unremovable_path_error(trimmed, path)) return *refusal;
  const std::string target(trimmed);
  struct stat st {};
  if (lstat(target.c_str(), &st) != 0) {
    if (is_not_found(errno)) return ok_status();
    return IoError::from_errno(errno, target);
  }
  return S_ISDIR(st.st_mode) ? remove_tree(target) : unlink_entry(target);
}

ScopedRenameCalls::ScopedRenameCalls(const RenameCalls& calls) : calls_(calls) {
  g_rename_calls.store(&calls_);
}

ScopedRenameCalls::~ScopedRenameCalls() { g_rename_calls.store(&kSystemRenameCalls); }

}  // namespace tandemix
