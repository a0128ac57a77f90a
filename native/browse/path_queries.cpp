#include "browse/path_queries.h"

#include <sys/stat.h>

#include <functional>

#include "drives/resolve_drive.h"
#include "remote/mount_registry.h"
#include "remote/object_storage_lookup.h"
#include "core/path_components.h"
#include "core/path_functions.h"
#include "core/path_text.h"

namespace tandemix {
namespace {

bool same_or_below(const std::string& path, const std::string& base) {
  return path == base || path_starts_with(path, base);
}

// Stage 2: the drive's home when the path lies in it, else the drive folder itself.
std::string object_storage_root(const std::string& path, const remote::ObjectStorageMount& found) {
  const std::string canonical_path = canonical_or_unchanged(path);
  // Paths are resolved on copies, without the registry lock.
  for (const remote::MountRecord& r : remote::copy_mount_records()) {
    if (!r.object_storage || !r.home_path) continue;
    if (!path_equals(canonical_or_unchanged(r.mount_path), found.mount_path)) continue;
    if (same_or_below(canonical_path, canonical_or_unchanged(*r.home_path))) return *r.home_path;
    break;
  }
  return found.mount_path;
}

// Stage 4: the longest WebDAV mount point at or above the path.
std::optional<std::string> webdav_root(const std::string& path, const volumes::MountTable& mounts) {
  std::optional<std::string> best;
  for (const auto& [mount_point, fs_type] : mounts) {
    if (fs_type != "webdav" || !same_or_below(path, mount_point)) continue;
    if (!best || mount_point.size() > best->size()) best = mount_point;
  }
  return best;
}

// The four stages in order; the mount table is read only when the earlier stages give nothing.
std::optional<std::string> root_of(const std::string& path,
                                   const std::function<volumes::MountTable()>& mount_table) {
  const std::string expanded = expand_tilde(path);
  const drives::Drive drive = drives::resolve_drive(expanded);
  if (const auto* found = drive.object_storage()) return object_storage_root(expanded, *found);
  // Stage 3: the program's own server drive holding the path.
  if (drive.rclone_server() || drive.sftp_server()) return drive.root();
  if (auto root = webdav_root(expanded, mount_table())) return *root;
  return std::nullopt;
}

}  // namespace

bool path_exists(const std::string& path) {
  const std::string expanded = expand_tilde(path);
  const drives::Drive drive = drives::resolve_drive(expanded);
  if (const auto* mount = drive.object_storage()) {
    const Result<bool> answer = remote::object_storage_path_exists(*mount);
    return answer.ok() && answer.value();
  }
  struct stat st {};
  return !has_nul_byte(expanded) && stat(expanded.c_str(), &st) == 0;
}

std::optional<std::string> navigation_root(const std::string& path) {
  return root_of(path, [] { return volumes::read_mount_table(); });
}

std::optional<std::string> navigation_root(const std::string& path, const volumes::MountTable& mounts) {
  return root_of(path, [&mounts] { return mounts; });
}

std::optional<std::string> home_dir() { return user_home_dir(); }

}  // namespace tandemix
