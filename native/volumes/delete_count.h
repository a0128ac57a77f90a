#pragma once
// Counting the entries a delete will remove, for the progress total; bounded by one deadline
// for the whole request so that a large folder on a slow server never delays the deletion.

#include <cstdint>
#include <functional>
#include <string>

#include "core/cancel_flag.h"
#include "platform/io_error.h"
#include "volumes/delete_progress.h"

namespace tandemix::volumes {

// The path and everything below it (links not followed, a missing path 0). Fails with
// "Zählen abgebrochen" when the flag is set, "Zählen dauert zu lange" at the deadline, or the
// error of an entry that cannot be read.
Result<std::uint64_t> count_delete_entries(const std::string& path, const CancelFlag& cancel,
                                           DeleteClock::time_point deadline,
                                           const std::function<DeleteClock::time_point()>& now);

}  // namespace tandemix::volumes
