#pragma once
// Which object-storage drive holds a path, and the listing and existence answers for paths on
// such drives. Each answer is none when the path lies on no object-storage drive (the caller
// then works locally), else an error or the result.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "remote/remote_entry.h"
#include "platform/io_error.h"
#include "remote/mount_registry.h"
#include "remote/object_storage_profile.h"

namespace tandemix::remote {

// The drive that holds a looked-up path.
struct ObjectStorageMount {
  std::string descriptor;        // "s3://<id>" or "swift://<id>"
  std::string mount_path;        // canonical, or as recorded when that fails
  std::string path;              // the looked-up path, canonical, or unchanged when that fails
  ObjectStorageProfile profile;  // a copy of the drive's profile
};

// The first registered object-storage drive (in registration order) at or below whose mount
// folder the path lies; none without touching the disk when no such drive is registered.
std::optional<ObjectStorageMount> find_object_storage_mount(const std::string& path);
// The same among `records`, a copy taken with copy_mount_records.
std::optional<ObjectStorageMount> find_object_storage_mount(const std::string& path,
                                                            const std::vector<MountRecord>& records);

// Whether the path lies on a registered object-storage drive.
bool is_object_storage_path(const std::string& path);

// The rclone path of the mount's path: the container root for the drive folder, else the root
// and the names below the drive folder joined with "/". "." names are dropped; a ".." name
// (which nothing inside a placeholder folder resolves, so it would leave the container) fails
// with "Ungültiger Objekt-Speicherpfad".
Result<std::string> object_storage_rclone_path(const ObjectStorageMount& mount);

// The entries of a folder on an object-storage drive, in the storage's order.
std::optional<Result<std::vector<RemoteEntry>>> list_object_storage_dir(const std::string& folder);
// The same for the folder `mount.path` on the drive already found.
Result<std::vector<RemoteEntry>> list_object_storage_dir(const ObjectStorageMount& mount);

// The entry at the path on its drive; a result of none means not found (the drive folder itself
// included).
std::optional<Result<std::optional<RemoteEntry>>> stat_object_storage_path(const std::string& path);
// The same for `mount.path` on the drive already found.
Result<std::optional<RemoteEntry>> stat_object_storage_path(const ObjectStorageMount& mount);

// Whether something exists at the path on its object-storage drive (the drive folder always does).
std::optional<Result<bool>> object_storage_path_exists(const std::string& path);
// The same for `mount.path` on the drive already found.
Result<bool> object_storage_path_exists(const ObjectStorageMount& mount);

// Descriptor -> (folder path below the drive root -> creation time in Unix seconds), as the
// program recorded when it created folders on object storage; empty when there is no usable file.
using ObjectDirectoryTimes = std::map<std::string, std::map<std::string, int64_t>>;
ObjectDirectoryTimes load_object_directory_times();

// "object-directory-times.json" in the remote-support folder; none when that cannot be had.
std::optional<std::string> object_directory_times_path();

}  // namespace tandemix::remote
