#include "remote/rclone_remote_lookup.h"

#include "core/path_functions.h"
#include "remote/mount_registry.h"
#include "remote/path_components.h"

namespace tandemix::remote {

std::optional<RemoteMountMatch> find_rclone_remote_mount(const std::string& path) {
  std::vector<MountRecord> candidates;
  for (MountRecord& r : copy_mount_records()) {
    if (r.spec && !r.object_storage && r.spec->protocol != RemoteProtocol::Sftp) {
      candidates.push_back(std::move(r));
    }
  }
  if (candidates.empty()) return std::nullopt;  // the path is not even normalised then
  const std::string normalized = normalize_path(path);
  const MountRecord* best = nullptr;
  for (const MountRecord& r : candidates) {
    if (!path_starts_with(normalized, normalize_path(r.mount_path))) continue;
    // Longest mount path wins; on equal length the later record.
    if (best == nullptr || r.mount_path.size() >= best->mount_path.size()) best = &r;
  }
  if (best == nullptr) return std::nullopt;
  return RemoteMountMatch{best->mount_path, *best->spec, best->obscured_password};
}

}  // namespace tandemix::remote
