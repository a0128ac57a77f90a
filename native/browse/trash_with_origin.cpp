#include "browse/trash_with_origin.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "browse/make_folders.h"
#include "browse/undo_dirs.h"
#include "core/file_functions.h"
#include "core/path_functions.h"
#include "core/path_text.h"
#include "platform/trash.h"
#include "platform/replace_file.h"

namespace tandemix {
namespace {

// The files/ and info/ folders of one Trash, and the folder its records are relative to
// (empty for the home Trash, whose records hold absolute paths).
struct TrashFolders {
  std::string files;
  std::string info;
  std::string topdir;
};

std::string parent_of(const std::string& path) {
  const std::optional<PathSplit> split = split_last_component(path);
  return split && !split->parent.empty() ? std::string(split->parent) : std::string("/");
}

// Creates the folder for this user alone, or accepts it when it is already a real folder of
// this user (never a link someone placed there).
Status private_folder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return IoError::from_errno(errno, path);
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return IoError::from_errno(errno, path);
  if (!S_ISDIR(st.st_mode) || st.st_uid != getuid()) return IoError::from_errno(EPERM, path);
  return ok_status();
}

// The Trash base of a volume's top folder: .Trash/<uid> when the administrator made a shared,
// sticky .Trash there, else .Trash-<uid>.
Result<std::string> volume_trash_base(const std::string& topdir) {
  const std::string uid = std::to_string(getuid());
  const std::string shared = join_path(topdir, ".Trash");
  struct stat st {};
  if (lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
    const std::string base = join_path(shared, uid);
    if (private_folder(base)) return base;
  }
  const std::string base = join_path(topdir, ".Trash-" + uid);
  const Status made = private_folder(base);
  if (!made) return made.error();
  return base;
}

// The Trash of the item's file system, created as far as needed.
Result<TrashFolders> trash_folders_for(const std::string& item) {
  struct stat item_st {};
  if (lstat(item.c_str(), &item_st) != 0) return IoError::from_errno(errno, item);
  const std::string home_trash = home_trash_dir();
  const std::string data_dir = parent_of(home_trash);
  create_folders(data_dir);
  struct stat data_st {};
  std::string base, topdir;
  if (stat(data_dir.c_str(), &data_st) == 0 && data_st.st_dev == item_st.st_dev) {
    const Status made = create_folders(home_trash);
    if (!made) return made.error();
    base = home_trash;
  } else {
    topdir = volume_root_of(parent_of(item));
    Result<std::string> volume_base = volume_trash_base(topdir);
    if (!volume_base) return volume_base.error();
    base = volume_base.value();
  }
  TrashFolders folders{join_path(base, "files"), join_path(base, "info"), topdir};
  for (const std::string& folder : {folders.files, folders.info}) {
    const Status made = private_folder(folder);
    if (!made) return made.error();
  }
  return folders;
}

// The record's text: the original path, relative to a volume Trash's top folder when it lies
// below it, and the local time of the deletion.
std::string trash_record(const std::string& original, const std::string& topdir) {
  std::string path = original;
  if (!topdir.empty() && topdir != "/" && path.size() > topdir.size() + 1 &&
      path.compare(0, topdir.size(), topdir) == 0 && path[topdir.size()] == '/') {
    path = path.substr(topdir.size() + 1);
  }
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  localtime_r(&now, &local);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  return "[Trash Info]\nPath=" + trash_path_escape(path) + "\nDeletionDate=" + date + "\n";
}

}  // namespace

std::string trash_entry_name(std::string_view name, int n) {
  const std::string suffix = n == 1 ? std::string() : "." + std::to_string(n);
  // The record's name adds ".trashinfo": a long name gives way so that both fit the name limit.
  constexpr std::size_t kNameMax = 255;
  const std::size_t room = kNameMax - suffix.size() - std::string_view(".trashinfo").size();
  return std::string(name_prefix(name, room)) + suffix;
}

std::string trash_path_escape(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
        c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

Status trash_with_origin(const std::string& item, const std::string& original) {
  // Volumes the desktop gives no Trash (tmpfs, system mounts) get none from us either.
  if (!can_trash(item)) return IoError::from_errno(ENOTSUP, item);
  const std::optional<PathSplit> split = split_last_component(original);
  if (!split || split->name.empty()) return IoError::from_errno(EINVAL, original);
  Result<TrashFolders> trash = trash_folders_for(item);
  if (!trash) return trash.error();
  const TrashFolders& folders = trash.value();
  const std::string record = trash_record(original, folders.topdir);
  const std::string name(split->name);
  for (int n = 1; n < 10000; ++n) {
    const std::string candidate = trash_entry_name(name, n);
    const std::string info = join_path(folders.info, candidate + ".trashinfo");
    const Status reserved = create_new_file(info, record);
    if (!reserved) {
      if (reserved.error().kind == IoErrorKind::AlreadyExists) continue;
      return reserved;
    }
    const Status moved = rename_no_replace(item, join_path(folders.files, candidate));
    if (moved) return ok_status();
    unlink(info.c_str());
    if (moved.error().kind != IoErrorKind::AlreadyExists) return moved;
  }
  return IoError::from_errno(EEXIST, item);
}

}  // namespace tandemix
