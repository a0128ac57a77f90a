#pragma once
// Connecting a server as a drive (SFTP through sshfs, FTP, FTPS, SMB and WebDAV through an
// rclone mount), and disconnecting the program's own drives.

#include <chrono>
#include <string>

#include "platform/io_error.h"
#include "remote/rclone_rc.h"
#include "remote/remote_spec.h"

namespace tandemix::remote {

// How long the steps may take (tests shorten them).
struct MountLimits {
  std::chrono::milliseconds ready = std::chrono::seconds(45);  // until the folder is a mount
  std::chrono::milliseconds probe = std::chrono::seconds(20);  // rclone's first listing
};

// Mounts the server on a new folder below the mount root and registers the drive; answers the
// folder. The password is used exactly as sent and reaches the helpers only through their
// environment (sshfs's askpass script; rclone in its obscured form). Fails with the checks' and
// the steps' error keys (each step names its own); every failure after a helper
// started leaves no process, no mount and no folder behind.
Result<std::string> mount_remote(const RemoteSpec& spec, const std::string& password, bool allow_insecure,
                                 const MountLimits& limits = {});

// Waits up to `limit` for the uploads that the rclone drive at `path` still holds; answers what
// is left (nothing for other drives).
UploadState wait_for_drive_uploads(const std::string& path, std::chrono::milliseconds limit);

// Unmounts the drive and forgets it. An rclone drive first gets up to `upload_limit` to upload
// what it holds, else "err.remote.busy"; an unmount that fails ("err.remote.busy",
// "err.remote.unmountFailed") keeps the drive and its record.
Status unmount_and_forget(const std::string& path,
                          std::chrono::milliseconds upload_limit = std::chrono::seconds(30));

// unmount_and_forget for a folder of the program's own; any other path fails with
// "err.remote.notOurs".
Status unmount_remote(const std::string& path);

}  // namespace tandemix::remote
