#pragma once
// Where a network share is mounted now, found from its URL: by the mount's source, or by the
// share's last path segment as a folder of a volume root.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "volumes/mount_table.h"

namespace tandemix::volumes {

// The mount point of the share at `url` among `mounts`: first a network mount whose source is
// a URL equal to `url` (trailing "/" and ASCII case ignored); else the URL's last non-empty path
// segment, percent-decoded, as a folder directly below one of `roots` that is a network mount
// point. None when neither finds one.
std::optional<std::string> find_mount_for_url(std::string_view url, const MountSources& mounts,
                                              const std::vector<std::string>& roots);

// The same with this system's mounts and volume roots as they are now.
std::optional<std::string> find_mount_for_url(std::string_view url);

// True when the path is a folder, links followed (a share's folder in GVfs's FUSE tree, a mount point).
bool is_directory(const std::string& path);

}  // namespace tandemix::volumes
