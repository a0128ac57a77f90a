#pragma once
// Listing one folder for a pane, whichever way the folder is reached: an object-storage drive,
// one of the program's own remote drives, or the local file system (with the repair of
// WebDAV volumes).

#include <string>
#include <vector>

#include "browse/dir_entry.h"
#include "remote/remote_entry.h"
#include "platform/io_error.h"
#include "remote/rclone_remote_lookup.h"

namespace tandemix {

// The listing of `path` (tilde expanded here). The error carries the page's text in its
// message: "<expanded path>: <system text>" for a folder that cannot be opened, or the drive's
// own text for an object-storage folder.
Result<DirListing> list_dir(const std::string& path, bool show_hidden);

// The entries of a folder on a remote drive, read directly from the server; the error carries
// the text for the user (the password masked).
Result<std::vector<RemoteEntry>> list_remote_dir_rclone(const std::string& folder,
                                                        const remote::RemoteMountMatch& drive);

}  // namespace tandemix
