#pragma once
// The file operations of subsystem 3 on object-storage drives: creating, renaming, and the
// remembered creation times of folders (object stores keep no real folders).

#include <optional>
#include <string>
#include <string_view>

#include "platform/io_error.h"
#include "remote/object_storage_lookup.h"

namespace tandemix::remote {

// Runs "mkdir" or "touch" on the looked-up path of the drive. The error text is the answer.
Status run_object_storage_op(const ObjectStorageMount& mount, std::string_view operation);

// Renames within one object-storage drive; none when either path lies on no such drive (the
// caller then renames locally). Two different drives fail with "Objekt-Speicher kann nur
// innerhalb desselben Laufwerks umbenannt werden".
std::optional<Status> rename_in_object_storage(const std::string& old_path, const std::string& new_path);

// Remembers now as the creation time of a folder made on an object-storage drive, unless one is
// remembered already; nothing for other paths and for the drive folder itself. Never fails.
void record_object_directory_time(const std::string& path);

}  // namespace tandemix::remote
