#pragma once
// The file operations on object-storage drives (creating, renaming, the remembered creation
// times of folders, which object stores do not keep), and what the copy and delete jobs share:
// their log, and the checks of their requests.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/child_process.h"
#include "platform/io_error.h"
#include "remote/object_storage_lookup.h"

namespace tandemix::remote {

// Runs "mkdir" or "touch" on the looked-up path of the drive. Inside a bucket or container rclone
// answers success for "mkdir" without making anything (stores keep no empty folders), so the
// folder is then looked for once: missing, it fails with "Objekt-Speicher kann keine leeren
// Ordner anlegen: <path>". The error text is the answer.
Status run_object_storage_op(const ObjectStorageMount& mount, std::string_view operation);

// Renames within one object-storage drive; none when either path lies on no such drive (the
// caller then renames locally). Two different drives fail with "Objekt-Speicher kann nur
// innerhalb desselben Laufwerks umbenannt werden" before rclone starts.
std::optional<Status> rename_in_object_storage(const std::string& old_path, const std::string& new_path);

// Remembers now as the creation time of a folder made on an object-storage drive, unless one is
// remembered already; nothing for other paths and for the drive folder itself. Never fails. Any
// thread: calls are serialised.
void record_object_directory_time(const std::string& path);

// Appends "<unix seconds> <message>" to "object-storage-copy.log" (mode 0600). Never fails.
void append_object_storage_copy_log(std::string_view message);

// Whether the path is a folder on its drive (a missing path counts as no folder); none when it
// lies on no object-storage drive.
std::optional<Result<bool>> object_storage_entry_stat(const std::string& path);

// The run's outcome unchanged, or "Objekt-Speicher-Löschen fehlgeschlagen" when the delete
// process could not be run (the system's own error is dropped).
Result<ChildOutcome> object_storage_delete_failed_error(Result<ChildOutcome> run);

// The mount, or "err.remote.notOurs".
Result<ObjectStorageMount> require_object_storage_mount(std::optional<ObjectStorageMount> mount);

// The relative path, or "Ungültiger Objekt-Speicherpfad".
Result<std::string> require_object_storage_path(std::optional<std::string> relative);

// Whether some path lies below the base and is not the base itself (component by component).
bool any_path_strictly_below(const std::vector<std::string>& paths, std::string_view base);

// One step of collecting the drives of a list of paths in order: the collection so far with the
// path's drive appended; none once any path lies on no object-storage drive.
std::optional<std::vector<ObjectStorageMount>> next_object_storage_mount(
    std::optional<std::vector<ObjectStorageMount>> collected, const std::string& path);

}  // namespace tandemix::remote
