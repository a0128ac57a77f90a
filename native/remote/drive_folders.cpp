#include "remote/drive_folders.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/app_dirs.h"
#include "core/path_components.h"
#include "core/path_functions.h"
#include "core/path_text.h"

namespace tandemix::remote {
namespace {

IoError no_app_dir(std::string path = {}) {
  return IoError::own(IoErrorKind::Other, "err.remote.noAppDir", std::move(path));
}

bool create_folder(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  return !ec && std::filesystem::is_directory(path, ec);
}

}  // namespace


Result<std::string> app_remote_dir() {
  std::optional<std::string> base = app_support_dir(user_home_dir());
  if (!base) return no_app_dir();
  std::string remote = join_path(*base, "Remote");
  if (!create_folder(remote)) return no_app_dir(remote);
  chmod(remote.c_str(), 0700);  // best effort: the folder works without it
  return canonical_or_unchanged(remote);
}

Result<std::string> app_volumes_dir() {
  Result<std::string> remote = app_remote_dir();
  if (!remote) return remote.error();
  std::string volumes = join_path(remote.value(), "Volumes");
  if (!create_folder(volumes)) return no_app_dir(volumes);
  return volumes;
}

namespace {

bool mount_point_check(const std::string& path, bool dead_counts) {
  if (path.empty() || has_nul_byte(path)) return false;
  std::optional<PathSplit> split = split_last_component(path);
  if (!split) return false;  // the root, or no last component to speak of
  std::string parent = split->parent.empty() ? std::string(".") : std::string(split->parent);

  struct statx self {};
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_INO, &self) != 0) {
    // A FUSE drive whose server has gone answers "not connected" at its root and below; only
    // an unmount clears it, so it must not be mistaken for a plain folder.
    return dead_counts && errno == ENOTCONN && statx(AT_FDCWD, parent.c_str(), 0, STATX_INO, &self) == 0;
  }
  struct statx up {};
  if (statx(AT_FDCWD, parent.c_str(), 0, STATX_INO, &up) != 0) return false;
  if (self.stx_dev_major != up.stx_dev_major || self.stx_dev_minor != up.stx_dev_minor) return true;
  // A bind mount of a folder on the same file system keeps the device number.
  return (self.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
         (self.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

}  // namespace

bool is_mount_point(const std::string& path) { return mount_point_check(path, true); }

bool is_answering_mount_point(const std::string& path) { return mount_point_check(path, false); }

}  // namespace tandemix::remote
