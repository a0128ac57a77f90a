#include "remote/rclone_remote_lookup.h"

#include "remote/mount_registry.h"

namespace tandemix::remote {

std::optional<RemoteMountMatch> find_rclone_remote_mount(const std::string& path) {
  auto drive = find_deepest_drive(path, [](const MountRecord& r) {
    return r.spec && !r.object_storage && r.spec->protocol != RemoteProtocol::Sftp;
  });
  if (!drive) return std::nullopt;
  return RemoteMountMatch{drive->mount_path, *drive->spec, drive->obscured_password};
}

}  // namespace tandemix::remote
