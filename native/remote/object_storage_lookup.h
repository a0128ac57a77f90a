#pragma once
// Which object-storage drive holds a path, and the listing and existence answers for paths on
// such drives. Each answer is none when the path lies on no object-storage drive (the caller
// then works locally), else an error or the result.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/remote_entry.h"
#include "platform/io_error.h"

namespace tandemix::remote {

// The drive that holds a looked-up path.
struct ObjectStorageMount {
  std::string descriptor;   // "s3://<id>" or "swift://<id>"
  std::string mount_path;   // canonical, or as recorded when that fails
  std::string path;         // the looked-up path, canonical, or unchanged when that fails
  nlohmann::json profile;   // a copy of the drive's profile record
};

// The error of every operation that needs the object-storage runner, which this build lacks.
IoError runner_missing();

// The first registered object-storage drive (in registration order) at or below whose mount
// folder the path lies; none without touching the disk when no such drive is registered.
std::optional<ObjectStorageMount> find_object_storage_mount(const std::string& path);

// The entries of a folder on an object-storage drive, in the storage's order.
std::optional<Result<std::vector<RemoteEntry>>> list_object_storage_dir(const std::string& folder);

// Whether something exists at the path on its object-storage drive (the drive folder always does).
std::optional<Result<bool>> object_storage_path_exists(const std::string& path);

// Descriptor -> (folder path below the drive root -> creation time in Unix seconds), as the
// program recorded when it created folders on object storage; empty when there is no usable file.
using ObjectDirectoryTimes = std::map<std::string, std::map<std::string, int64_t>>;
ObjectDirectoryTimes load_object_directory_times();

}  // namespace tandemix::remote
