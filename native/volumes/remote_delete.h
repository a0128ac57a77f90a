#pragma once
// Deleting on the server behind one of the program's rclone drives (FTP, FTPS, SMB, WebDAV),
// past the mount: one rclone run per target, a check of the server after a failed run, and a
// log of the failures that check does not clear.

#include <optional>
#include <string>
#include <vector>

#include "remote/rclone_env.h"
#include "remote/remote_spec.h"
#include "volumes/delete_progress.h"

namespace tandemix::volumes {

enum class RemotePresence { Gone, Present, Unknown };

// Deletes the paths below the drive folder `mount_path` on the drive's server. Succeeds when the
// run is cancelled (the remaining targets are left); fails with the engine's error text.
std::optional<std::string> delete_remote_drive_paths(const remote::RemoteSpec& spec, const std::string& mount_path,
                                                     const std::vector<std::string>& paths, DeleteProgress& progress);

// Whether the server still lists the object: lists its parent with "lsf". The object is present
// when a line equals its name, or its name and "/"; unknown when the listing fails.
RemotePresence check_remote_path_gone(const std::string& rclone, const std::string& rclone_path,
                                      const remote::EnvPairs& env);

// Appends "--- <rclone path>" and the lines to "remote-delete.log" in the drives' folder;
// failures are ignored.
void append_remote_delete_log(const std::string& rclone_path, const std::vector<std::string>& lines);

// The path below the drive folder, or "Ungültiger Netzlaufwerkspfad".
Result<std::string> require_path_below_mount(const std::optional<std::string>& relative);

}  // namespace tandemix::volumes
