#include "remote/sftp_mount_lookup.h"

#include "remote/mount_registry.h"

namespace tandemix::remote {

std::optional<SftpMountMatch> find_sftp_mount(const std::string& path) {
  auto drive = find_deepest_drive(path, [](const MountRecord& r) {
    return r.spec && !r.object_storage && r.spec->protocol == RemoteProtocol::Sftp;
  });
  if (!drive) return std::nullopt;
  return SftpMountMatch{drive->mount_path, *drive->spec};
}

}  // namespace tandemix::remote
