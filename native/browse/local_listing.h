#pragma once
// Reading one folder of the local file system into a listing.

#include <string>

#include "browse/dir_entry.h"
#include "platform/io_error.h"

namespace tandemix {

// Lists `dir` (already tilde-expanded) in the file system's order: one open folder and one
// no-follow status query per entry. Hidden entries are left out (uncounted) unless
// `show_hidden`; unreadable entries are counted in `skipped`. An unopenable folder is an
// IoError carrying the path.
Result<DirListing> list_local_dir(const std::string& dir, bool show_hidden);

}  // namespace tandemix
