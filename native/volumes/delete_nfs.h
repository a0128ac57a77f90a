#pragma once
// Removing a requested path on an NFS volume: depth first, one folder at a time, the files of a
// folder removed by up to 8 worker threads of the run (reused from folder to folder), each
// removal retried while the server is busy.

#include <string>
#include <vector>

#include "volumes/delete_progress.h"
#include "volumes/delete_retry.h"

namespace tandemix::volumes {

// Removes the path and everything below it, reporting each removed entry. Links are removed,
// never followed; another file system mounted inside is not entered. Fails with the first error
// or with "Löschen abgebrochen" once the run's flag is set.
Status delete_nfs_tree(const std::string& path, DeleteProgress& progress);

// Removes the files with min(n, 8) of the run's workers (started when first needed) and reports
// each removal from the calling thread; returns once no worker touches the files any more.
// Workers that cannot be started leave fewer; with none, this thread removes the files. Fails
// with the first worker's error, or "Löschen abgebrochen".
Status remove_files_parallel(const std::vector<DeleteEntryRef>& files, DeleteProgress& progress);

}  // namespace tandemix::volumes
