#pragma once
// Where staged deletions wait for their undo: one folder per staging token, in the program's
// data folder ("Undo") for items on its volume, and in ".TandemixUndo" at the root of every
// other volume, so that staging is always a rename within one volume.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io_error.h"

namespace tandemix {

// The hidden undo base at the root of a volume.
inline constexpr std::string_view kVolumeUndoBase = ".TandemixUndo";

// "<pid>-<nanoseconds since the epoch>" (0 before the epoch): one per staging call.
std::string make_staging_token();

// <data folder>/Undo, the application undo base; none without a data folder.
std::optional<std::string> application_undo_base();

// The application undo folder of the token (computed, not created); fails with
// "Undo-Ordner nicht verfügbar" without a data folder.
Result<std::string> undo_dir_for_token(std::string_view token);

// The folder an item of `parent_folder` is staged in for this token: the application undo folder
// when the parent's device cannot be read or equals the data folder's, else <volume root of the
// parent>/.TandemixUndo/<token>. `app_device_folder` is the data folder, created by the caller.
std::string staging_folder_for(const std::string& parent_folder, const std::string& app_undo_dir,
                               const std::string& app_device_folder, std::string_view token);

// For each folder: removes it when empty, then its parent when that is named ".TandemixUndo"
// and empty; failures are ignored. The application undo base is never removed.
void remove_emptied_undo_dirs(const std::vector<std::string>& folders);

}  // namespace tandemix
