#pragma once
// Whether a path lies on a network location: one of the program's own drives, or a network file
// system by the kernel's word or by the mount table.

#include <optional>
#include <string>
#include <string_view>

#include "volumes/mount_table.h"

namespace tandemix::volumes {

// The type of the file system holding the path, mapped as the mount table maps it and
// lower-cased ("ext4", "nfs", "fuse.sshfs"; inside a GVfs share the share's, such as "webdav");
// for a path that does not exist, that of its nearest existing ancestor. None when no ancestor
// can be examined or the mount is not in the mount table.
std::optional<std::string> fs_type_of_path(std::string_view path);

// True for a path on the program's own drives, on a file system whose type is a network type,
// or below the longest mount point of the table (compared by components) when that one has a
// network type.
bool is_network_path(const std::string& path, const MountTable& table);

}  // namespace tandemix::volumes
