#pragma once
// The one-way comparison of two whole-tree listings: what a synchronisation from the source
// map to the target map copies, updates and deletes, judged by kind, size and time only.

#include <cstdint>
#include <vector>

#include "jobs/sync_preview_entry.h"
#include "jobs/tree_listing.h"
#include "platform/io_error.h"

namespace tandemix {

// Copies and updates, then (with `delete_extra`) deletions, each group shallow paths first; a
// new or deleted folder stands for everything below it, except that with a size limit (above 0)
// new folders are not listed and their files are judged one by one. A file is updated when the
// target's is a folder, differs in size, or is more than 2 s older. A target entry of another
// kind in the way of a copy or update is deleted as itself, and a target folder is entered only
// where the source has a folder. Observes the thread's sync cancel request at every entry.
Result<std::vector<SyncPreviewEntry>> compare_tree_maps(const TreeMap& source, const TreeMap& target,
                                                        bool delete_extra, std::uint64_t size_limit);

}  // namespace tandemix
