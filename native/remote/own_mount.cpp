#include "remote/own_mount.h"

#include "remote/drive_folders.h"
#include "remote/mount_registry.h"
#include "core/path_components.h"

namespace tandemix::remote {

bool is_own_mount(const std::string& path) { return is_own_mount_canonical(canonical_or_unchanged(path)); }

// The records are copied under the registry lock and their folders resolved outside it.
bool is_own_mount_canonical(const std::string& canonical_path) {
  for (const MountRecord& record : copy_mount_records()) {
    if (path_starts_with(canonical_path, canonical_or_unchanged(record.mount_path))) return true;
  }
  const Result<std::string> root = app_volumes_dir();
  if (!root) return false;
  const std::string mount_root = canonical_or_unchanged(root.value());
  return path_starts_with(canonical_path, mount_root) && !path_equals(canonical_path, mount_root);
}

}  // namespace tandemix::remote
