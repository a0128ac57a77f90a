#pragma once
// The copy engine's handling of an item that leads into, out of or within a drive served by
// rclone: rclone copies it straight from or to the server, its statistics become progress.

#include <string>
#include <vector>

#include "jobs/copy_routes.h"

namespace tandemix {

// Where the drive lies: the source (download), the destination (upload), or both (within; the
// source is read through the drive's folder).
enum class RcloneDirection { Download, Upload, Within };

// rclone's arguments for one item: "copy" for a folder source, "copyto" otherwise, the fixed
// limits and statistics options, source, destination, "-v", and "--ignore-times" when
// overwriting. `dir_modtime_flag` adds "--no-update-dir-modtime" (rclone versions that know it).
std::vector<std::string> rclone_copy_args(bool folder, const std::string& source, const std::string& destination,
                                          bool overwrite, bool dir_modtime_flag);

// rclone's arguments for making the folder an uploaded folder goes into, with its parents.
std::vector<std::string> rclone_mkdir_args(const std::string& folder);

// Copies the item through rclone. A folder source going to the drive gets its folder made first. A temporary-name source answers "done with skips"; a cancel
// kills rclone and abandons the item; errors come back as "<source>: <error>" with the password
// masked.
RouteResult rclone_transfer_item(const RoutedItem& item, const remote::RemoteMountMatch& drive, CopyContext& context,
                                 RcloneDirection direction);

}  // namespace tandemix
