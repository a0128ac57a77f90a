#include "remote/rclone_remote_lookup.h"

#include "remote/mount_registry.h"
#include "remote/path_components.h"
#include "core/path_functions.h"

namespace tandemix::remote {

std::optional<RemoteMountMatch> find_rclone_remote_mount(const std::string& path) {
  MountRegistryLock lock = lock_mount_registry();
  const auto served_by_rclone = [](const MountRecord& r) {
    if (!r.spec || r.object_storage || !r.spec->is_object()) return false;
    const auto protocol = r.spec->find("protocol");
    return !(protocol != r.spec->end() && *protocol == "sftp");
  };
  std::optional<std::string> normalized;  // formed only when some drive could match
  const MountRecord* best = nullptr;
  for (const MountRecord& r : lock.records()) {
    if (!served_by_rclone(r)) continue;
    if (!normalized) normalized = normalize_path(path);
    if (!path_starts_with(*normalized, normalize_path(r.mount_path))) continue;
    // Longest mount path wins; on equal length the later record.
    if (best == nullptr || r.mount_path.size() >= best->mount_path.size()) best = &r;
  }
  if (best == nullptr) return std::nullopt;
  return RemoteMountMatch{best->mount_path, *best->spec, best->obscured_password};
}

}  // namespace tandemix::remote
