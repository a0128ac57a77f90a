#pragma once
// Two-way comparison: which side's version of each path should win when two folders are
// synchronised both ways. It only reads and never proposes a deletion.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jobs/sync_preview_entry.h"
#include "platform/io_error.h"

namespace tandemix {

// The lines "left_to_right", "right_to_left" and "conflict", sorted by rel byte by byte. Each
// direction is a one-way comparison (its source's ".tandemixignore" applies to it alone); a
// path both directions list goes to the side whose time is more than 2 s later, and is a
// conflict when the times are closer, the kinds differ, the left one is a folder or either
// cannot be read. A right folder that does not exist yet in an existing parent receives
// everything. Observes this thread's SyncCancelSlot; the first error ends it.
Result<std::vector<SyncPreviewEntry>> compare_two_way(const std::string& left, const std::string& right,
                                                      const std::vector<std::string>& patterns,
                                                      bool verify_checksums,
                                                      std::optional<std::uint64_t> size_limit);

}  // namespace tandemix
