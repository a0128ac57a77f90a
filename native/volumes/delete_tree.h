#pragma once
// Removing a requested path through any mounted file system but NFS: one thread, depth first,
// every removal retried while busy, a folder that stays not empty read again up to 3 times.

#include <string>

#include "volumes/delete_progress.h"

namespace tandemix::volumes {

// Removes the path and everything below it, reporting each removed entry. Links are removed,
// never followed; a missing entry counts as removed; another file system mounted inside is not
// entered (its folder then stays busy). Fails with the first other error, or with
// "Löschen abgebrochen" once the run's flag is set.
Status delete_tree_with_retry(const std::string& path, DeleteProgress& progress);

}  // namespace tandemix::volumes
