#pragma once
// Which of the program's own rclone-served drives (FTP, FTPS, SMB, WebDAV) holds a path.

#include <optional>
#include <string>

#include "remote/mount_registry.h"
#include "remote/remote_spec.h"

namespace tandemix::remote {

// Copies out of the drive's record; valid after the registry lock is released.
struct RemoteMountMatch {
  std::string mount_path;                        // as recorded, not canonicalised
  RemoteSpec spec;                               // the drive's server description
  std::optional<std::string> obscured_password;  // rclone's obscured form
};

// The deepest drive served by rclone whose normalised folder holds the normalised path (the
// later of equally long ones); none for SFTP, object-storage and NFS drives. Paths are resolved
// after the registry lock is released.
std::optional<RemoteMountMatch> find_rclone_remote_mount(const std::string& path);
// The match for a drive served by rclone; none for a record of another kind.
std::optional<RemoteMountMatch> rclone_remote_match(const MountRecord& record);

}  // namespace tandemix::remote
