#pragma once
// Which of the program's own SFTP drives holds a path.

#include <optional>
#include <string>

#include "remote/mount_registry.h"
#include "remote/remote_spec.h"

namespace tandemix::remote {

struct SftpMountMatch {
  std::string mount_path;  // as recorded, not normalised
  RemoteSpec spec;
};

// The deepest SFTP drive whose normalised folder holds the normalised path (the later of equally
// long ones); none when no SFTP drive is registered.
std::optional<SftpMountMatch> find_sftp_mount(const std::string& path);
// The match for an SFTP drive; none for a record of another kind.
std::optional<SftpMountMatch> sftp_mount_match(const MountRecord& record);

}  // namespace tandemix::remote
