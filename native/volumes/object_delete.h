#pragma once
// Deleting on an object-storage drive, past the drive: the profile check of every path.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/cancel_flag.h"

namespace tandemix::volumes {

// Deletes the paths on the storage of `profile`. Every path must lie on an object-storage drive
// of that profile ("err.remote.notOurs" otherwise, nothing deleted). Succeeds at once with no
// paths or a set flag; fails with the engine's error text.
std::optional<std::string> delete_object_storage_paths(const nlohmann::json& profile, const std::string& mount_path,
                                                       const std::vector<std::string>& paths,
                                                       const std::vector<std::string>& folder_paths,
                                                       const CancelFlag& cancel);

}  // namespace tandemix::volumes
