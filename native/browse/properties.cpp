/*
 * Answers what one path is and changes its mode bits. get_properties reads the item's own status
 * first, follows a link for the remaining fields, and hands a folder that is neither a link nor an
 * own drive to count_tree. There a visitor adds up the walk while OwnDrives tells it which folders
 * to leave closed. serialize_properties turns the filled struct into JSON, with null for a count
 * that was not taken. Failed status and mode calls are reported from errno, which has to be read
 * before another call can change it.
 */
#include "browse/properties.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <vector>

#include "browse/owner_names.h"
#include "browse/tree_walk.h"
#include "core/entry_kinds.h"
#include "core/error_text.h"
#include "core/path_functions.h"
#include "core/path_text.h"
#include "platform/json_write.h"
#include "remote/drive_folders.h"
#include "remote/mount_registry.h"
#include "remote/own_mount.h"
#include "core/path_components.h"

namespace tandemix {
namespace {

constexpr unsigned kWanted = STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID | STATX_SIZE |
                             STATX_MTIME | STATX_ATIME | STATX_BTIME;

// A file system may not supply a requested field, such as the birth time; statx then leaves its
// bit out of stx_mask and the value must not be used. Such a field and a time before 1970 both
// give 0, so -100000 becomes 0.
int64_t unix_secs(const struct statx& sx, unsigned field, const struct statx_timestamp& t) {
  if (!(sx.stx_mask & field) || t.tv_sec < 0) return 0;
  return t.tv_sec;
}

// The program's own drive folders, looked up once per count: registered drives and the mount
// root, whose every folder is a drive (or a leftover of one).
class OwnDrives {
 public:
  OwnDrives() {
    {
      // The inner block ends the lock's life once the paths are copied, so the path resolution
      // below touches the file system without holding the registry.
      remote::MountRegistryLock lock = remote::lock_mount_registry();
      for (const remote::MountRecord& record : lock.records()) registered_.push_back(record.mount_path);
    }
    for (std::string& path : registered_) path = canonical_or_unchanged(path);
    if (auto root = remote::app_volumes_dir()) mount_root_ = canonical_or_unchanged(root.value());
  }

  // Whether the folder at the canonical path is one of them.
  bool holds(std::string_view path) const {
    for (const std::string& drive : registered_) {
      if (path_equals(path, drive)) return true;
    }
    // Without a mount root only the registered drives can match.
    if (!mount_root_) return false;
    const auto split = split_last_component(path);
    // Matches direct children only: with the root /v, /v/x is a drive folder and /v/x/y is not. A
    // walk from above never gets to /v/x/y, since /v/x is not entered.
    return split && path_equals(split->parent, *mount_root_);
  }

 private:
  std::vector<std::string> registered_;
  std::optional<std::string> mount_root_;
};

class CountVisitor : public WalkVisitor {
 public:
  explicit CountVisitor(const OwnDrives& own) : own_(own) {}

  WalkStep item(const WalkItem& item) override {
    if (item.is_folder()) {
      ++count.dirs;
      // Counted before this choice, so a drive folder adds one to dirs although nothing below it
      // is looked at.
      return own_.holds(item.path()) ? WalkStep::Pass : WalkStep::Enter;
    }
    // An item of type 0 is not asked for its status. It ends up in unreadable and adds nothing to
    // files or size.
    const auto status = item.type() == 0 ? std::nullopt : item.status(STATX_SIZE);
    if (!status) {
      ++count.unreadable;
      return WalkStep::Pass;
    }
    ++count.files;
    count.size += status->stx_size;
    return WalkStep::Pass;
  }

  // A folder that cannot be read was already counted by item(), so it shows up in both dirs and
  // unreadable.
  WalkStep error(const IoError&, std::size_t) override {
    ++count.unreadable;
    return WalkStep::Enter;
  }

  TreeCount count;

 private:
  // Held by reference: the OwnDrives object has to outlive the visitor, which is why count_tree
  // declares it first.
  const OwnDrives& own_;
};

// Leaves errno from statx for the caller when it returns none. AT_NO_AUTOMOUNT keeps a mere look
// at a path from mounting something there.
std::optional<struct statx> status_of(const std::string& path, bool follow) {
  struct statx sx {};
  const int flags = AT_NO_AUTOMOUNT | (follow ? 0 : AT_SYMLINK_NOFOLLOW);
  if (statx(AT_FDCWD, path.c_str(), flags, kWanted, &sx) != 0) return std::nullopt;
  return sx;
}

std::optional<std::string> link_target(const std::string& path) {
  std::vector<char> buffer(PATH_MAX);
  for (;;) {
    const ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return std::nullopt;
    // readlink neither terminates the text nor reports that it was cut short. A completely filled
    // buffer may therefore hold a truncated target, and the read is repeated with twice the room:
    // 4096 bytes returned into 4096 leads to a try with 8192.
    if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
    buffer.resize(buffer.size() * 2);
  }
}

// Falls back to the path as given when it cannot be resolved, leaving it to the walk to report the
// trouble. The text from realpath is allocated with malloc and has to be freed here.
std::string canonical(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return path;
  std::string out(resolved);
  free(resolved);
  return out;
}

template <class T>
nlohmann::ordered_json optional_json(const std::optional<T>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

}  // namespace

TreeCount count_tree(const std::string& folder) {
  const OwnDrives own;
  CountVisitor visitor(own);
  // Walked by its canonical path, so that the drive folders compare by their names.
  walk_tree(canonical(folder), visitor);
  return visitor.count;
}

Result<FileProperties> get_properties(const std::string& path) {
  const std::string expanded = expand_tilde(path);
  if (has_nul_byte(expanded)) {
    return IoError::own(IoErrorKind::InvalidInput, path_error_text(expanded, nul_byte_error()), expanded);
  }
  // The link itself is read, not its target, so a dangling link still gets an answer.
  const auto own = status_of(expanded, false);
  if (!own) {
    const IoError error = IoError::from_errno(errno, expanded);
    return IoError::own(error.kind, path_error_text(expanded, error), expanded);
  }
  FileProperties p;
  p.path = expanded;
  const auto split = split_last_component(expanded);
  p.name = split ? std::string(split->name) : expanded;
  p.is_symlink = (own->stx_mode & S_IFMT) == S_IFLNK;
  if (p.is_symlink) p.symlink_target = link_target(expanded);

  // A link whose target cannot be read falls back to its own status: it is then no folder, and its
  // size is the length of its target text.
  const struct statx st = p.is_symlink ? status_of(expanded, true).value_or(*own) : *own;
  p.is_dir = (st.stx_mode & S_IFMT) == S_IFDIR;
  p.mtime = unix_secs(st, STATX_MTIME, st.stx_mtime);
  p.btime = unix_secs(st, STATX_BTIME, st.stx_btime);
  p.atime = unix_secs(st, STATX_ATIME, st.stx_atime);
  p.uid = st.stx_uid;
  p.gid = st.stx_gid;
  p.owner = user_name_for_uid(st.stx_uid);
  p.group = group_name_for_gid(st.stx_gid);
  p.mode = st.stx_mode;
  p.mode_str = format_mode_string(st.stx_mode);
  p.kind = kind_text(ext(p.name), p.is_dir, p.is_symlink);

  // Must stay after the shared fields are filled. The early return leaves size, file_count and
  // dir_count empty, which the JSON shows as null, unlike the zeros of an empty folder.
  if (p.is_dir && (p.is_symlink || remote::is_own_mount(expanded))) {
    return p;  // nothing is walked: a link's target, or a drive that may be a remote tree
  }
  if (p.is_dir) {
    const TreeCount count = count_tree(expanded);
    p.size = count.size;
    p.file_count = count.files;
    p.dir_count = count.dirs;
    p.unreadable = count.unreadable;
  } else {
    p.size = st.stx_size;
    p.file_count = 0;
    p.dir_count = 0;
  }
  return p;
}

std::string serialize_properties(const FileProperties& p) {
  return json_text(nlohmann::ordered_json{
      {"path", p.path},
      {"name", p.name},
      {"kind", p.kind},
      {"isDir", p.is_dir},
      {"isSymlink", p.is_symlink},
      {"symlinkTarget", optional_json(p.symlink_target)},
      {"size", optional_json(p.size)},
      {"fileCount", optional_json(p.file_count)},
      {"dirCount", optional_json(p.dir_count)},
      {"unreadable", p.unreadable},
      {"mtime", p.mtime},
      {"btime", p.btime},
      {"atime", p.atime},
      {"owner", p.owner},
      {"group", p.group},
      {"uid", p.uid},
      {"gid", p.gid},
      {"mode", p.mode},
      {"modeStr", p.mode_str},
  });
}

Status set_permissions(const std::string& path, std::uint32_t mode) {
  const std::string expanded = expand_tilde(path);
  if (has_nul_byte(expanded)) {
    return IoError::own(IoErrorKind::InvalidInput, path_error_text(expanded, nul_byte_error()), expanded);
  }
  // The mask drops the file type, so a mode word taken from get_properties can be passed back:
  // 0100644 becomes 0644. Flag 0 makes the call follow a link.
  if (fchmodat(AT_FDCWD, expanded.c_str(), mode & 07777, 0) != 0) {
    const IoError error = IoError::from_errno(errno, expanded);
    return IoError::own(error.kind, path_error_text(expanded, error), expanded);
  }
  return ok_status();
}

}  // namespace tandemix
