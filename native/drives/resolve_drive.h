#pragma once
// The one answer to "which drive holds this path".

#include <string>
#include <vector>

#include "drives/drive.h"
#include "remote/mount_registry.h"

namespace tandemix::drives {

// The drive holding the path, from one copy of the drive registry. The kinds are asked in this
// order, and the first that holds the path answers:
//  1. object storage: the first such drive in registration order whose canonical folder holds
//     the canonical path;
//  2. the program's other drives (served by rclone, SFTP, NFS): the deepest whose normalised
//     folder holds the normalised path;
//  3. else the local drive.
// Costs one copy of the registry, and for an empty registry nothing more. The path is made
// canonical only when an object-storage drive is registered and normalised only when another
// drive is, once each, as the look-ups of each kind did before. System mounts
// (WebDAV volumes, network shares) read as local: telling them apart needs the mount table,
// which the callers that care read themselves.
Drive resolve_drive(const std::string& path);

// The same on `records`, a copy the caller took with remote::copy_mount_records.
Drive resolve_drive(const std::string& path, const std::vector<remote::MountRecord>& records);

}  // namespace tandemix::drives
