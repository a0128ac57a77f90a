#pragma once
// Removing one file or one empty folder on a network file system, retrying while the server
// answers busy (EBUSY) or not empty (ENOTEMPTY). The entry is named by its folder's descriptor
// and its name, so no symbolic link on the way is followed; the path serves the messages.

#include <string>

#include "volumes/delete_progress.h"

namespace tandemix::volumes {

// One entry to remove: its folder (an open descriptor), its name there, its full path.
struct DeleteEntryRef {
  int dirfd = -1;
  std::string name;
  std::string path;
};

// At most 5 attempts, waiting 150, 300, 600 and 1200 ms in 50 ms steps and checking the flag
// before each attempt and step. A missing entry counts as removed. The final failure is rewritten
// as "<path>: <error>" (so it is never the busy marker).
Status delete_entry_with_retry(const DeleteEntryRef& entry, bool as_folder, const CancelFlag& cancel,
                               const DeleteCalls& calls);

// At most 5 attempts, waiting 150, 300, 600 and 1200 ms in one piece, checking the flag only
// before a wait. A missing entry counts as removed. The final failure is returned unchanged.
Status remove_with_backoff(const DeleteEntryRef& entry, bool as_folder, const CancelFlag& cancel,
                           const DeleteCalls& calls);

// Whether the system's error is one the retries wait out.
bool is_busy_error(const IoError& error);

}  // namespace tandemix::volumes
