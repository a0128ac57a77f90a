#pragma once
// Deletion with undo, the expiry: token folders that no page remembers any more (the window
// closed, the program quit, a crash) are finalized once the undo time has passed: their items go
// to the Trash as if trashed from where they were.

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "volumes/mount_table.h"

namespace tandemix {

// The undo bases to look in: the application undo base (when there is a data folder),
// "/.TandemixUndo", and ".TandemixUndo" at every mount point of the table except network file
// systems and the program's own drives (nothing is staged there, and a hung server would
// block). Each base once.
std::vector<std::string> undo_bases(const volumes::MountTable& mounts);

// The token folders directly in the bases (unreadable bases skipped) whose modification time
// lies at least the undo time (600 whole seconds) before `now`; files, links and folders dated in the future
// stay.
std::vector<std::string> expired_token_folders(const std::vector<std::string>& bases, const timespec& now);

// Finalizes every expired token folder (finalize_token_folder), each on its own: a refused one
// does not hold back the next. None when all went (or none was due), else the first failure's text.
std::optional<std::string> cleanup_expired_undo();

}  // namespace tandemix
