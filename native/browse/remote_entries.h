#pragma once
// Turning the entries of a remote drive or an object store into listed entries.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "browse/dir_entry.h"
#include "remote/object_storage_lookup.h"
#include "remote/remote_entry.h"

namespace tandemix {

// Folder name -> creation time in Unix seconds, for the child folders of one object-storage folder.
using FolderTimes = std::map<std::string, int64_t>;

// Entries of a remote drive's listing: preview kinds, no owner, group or mode; hidden names
// only with `show_hidden`; the undo staging folder never.
std::vector<DirEntry> remote_entries_to_dir_entries(const std::vector<RemoteEntry>& entries,
                                                    bool show_hidden);

// As remote_entries_to_dir_entries; a folder reported at 2000-01-01 00:00:00 UTC (the stores'
// stand-in for "no time") takes its time from `folder_times`, else 0.
std::vector<DirEntry> object_entries_to_dir_entries(const std::vector<RemoteEntry>& entries,
                                                    bool show_hidden, const FolderTimes& folder_times);

// The recorded creation times of the direct child folders of `path` on its object-storage
// drive; empty when the path lies on none.
FolderTimes object_dir_times_for_path(const std::string& path);
// The same for the folder `mount.path` on the drive already found.
FolderTimes object_dir_times_for_path(const remote::ObjectStorageMount& mount);

// The child folders of the folder `prefix` ("" at the drive root, else "a/b/") among one drive's
// recorded folder times; deeper folders are left out.
FolderTimes direct_child_times(const std::map<std::string, int64_t>& drive_times,
                               const std::string& prefix);

}  // namespace tandemix
