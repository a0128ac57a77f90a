#pragma once
// Putting what a move copied on the medium before its source is removed: the files written
// into one folder, then the folder with their names.

#include <string>
#include <vector>

#include "platform/io_error.h"

namespace tandemix {

// Syncs each file, then the folder (an empty folder path: none). A file system that offers no
// sync (EINVAL, EROFS) counts as synced; any other failure is returned with its path.
Status sync_files_then_folder(const std::vector<std::string>& files, const std::string& folder);

}  // namespace tandemix
