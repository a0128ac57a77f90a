#pragma once
// Links on a share that GVfs mounted. Its FUSE folder shows a link as what it points to (a
// folder link as a folder, a dangling one as missing), cannot remove a folder link and answers
// an error for a link it made, so a delete there learns of links and removes them through GVfs
// itself, never what they point to, and a copy makes its links there.

#include <string>
#include <unordered_set>

#include "platform/io_error.h"

namespace tandemix::volumes {

// True for a path inside GVfs's FUSE folder (below a share's folder).
bool is_in_gvfs_share(const std::string& path);

// Whether the entry at `path` is itself a link, as the share's server tells it.
Result<bool> is_gvfs_link(const std::string& path);

// The names of the links in the folder `folder`, as the share's server tells them.
Result<std::unordered_set<std::string>> gvfs_link_names(const std::string& folder);

// Makes a link at `path` pointing to `target` (the FUSE folder makes it but answers an error).
Status make_gvfs_link(const std::string& target, const std::string& path);

// Removes the link at `path` itself; a link already gone counts as removed.
Status remove_gvfs_link(const std::string& path);

}  // namespace tandemix::volumes
