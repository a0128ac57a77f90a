#pragma once
// One-way folder comparison: what a synchronisation from a source folder to a target folder
// would have to copy, update and (when asked) delete. It only reads.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jobs/sync_preview_entry.h"
#include "platform/io_error.h"

namespace tandemix {

// The parameters of one comparison.
struct CompareOptions {
  std::string source;  // a leading tilde is expanded
  std::string target;  // a leading tilde is expanded
  bool delete_extra = false;  // also list what only the target has, as deletions
  std::vector<std::string> ignore_patterns;
  bool verify_checksums = false;  // compare the content of files whose size and time agree
  std::optional<std::uint64_t> size_limit;  // absent or 0: no limit; else larger files are left out
};

// The lines of the preview: copies and updates in walk order (each folder in the order the file
// system gives), then the deletions. Observes the cancel request in this thread's
// SyncCancelSlot at every folder and entry. The first error ends it, with its text.
Result<std::vector<SyncPreviewEntry>> compare_trees(const CompareOptions& options);

}  // namespace tandemix
