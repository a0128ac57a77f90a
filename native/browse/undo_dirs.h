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

// Whether items of `parent_folder` are staged in the application undo folder: the parent's
// device cannot be read or is that of `app_device_folder` (the data folder).
bool stages_in_application_folder(const std::string& parent_folder, const std::string& app_device_folder);

// The folder an item of `parent_folder` is staged in for this token: the application undo folder
// when the parent's device cannot be read or equals the data folder's, else <volume root of the
// parent>/.TandemixUndo/<token>. `app_device_folder` is the data folder, created by the caller.
std::string staging_folder_for(const std::string& parent_folder, const std::string& app_undo_dir,
                               const std::string& app_device_folder, std::string_view token);

// The highest folder above `folder` (itself included) on the folder's device; "/" when the
// folder's device cannot be read.
std::string volume_root_of(const std::string& folder);

// For each folder: removes the records of items no longer in it, then the folder when empty, then its parent when that is named ".TandemixUndo"
// and empty; failures are ignored. The application undo base is never removed.
void remove_emptied_undo_dirs(const std::vector<std::string>& folders);

}  // namespace tandemix
