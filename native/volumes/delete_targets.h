#pragma once
// The rclone deletions of one request on a drive: each requested path once, by the outermost
// requested folder that holds it.

#include <functional>
#include <string>
#include <vector>

#include "platform/io_error.h"

namespace tandemix::volumes {

// One rclone deletion: "purge" for a folder, "deletefile" for anything else.
struct DeleteTarget {
  std::string local_path;   // the requested path, below the drive's folder
  std::string rclone_path;  // the same object for rclone: "TANDEMIX:" and the path on the server
  bool as_folder = false;
};

// Builds the target of one path, or fails with the engine's error.
using TargetMaker = std::function<Result<DeleteTarget>(const std::string& path)>;

// The targets of the paths in order: a path equal to or inside a folder target already taken is
// skipped, and a new folder target drops the taken targets equal to or inside it.
Result<std::vector<DeleteTarget>> build_delete_targets(const std::vector<std::string>& paths,
                                                       const TargetMaker& make);

}  // namespace tandemix::volumes
