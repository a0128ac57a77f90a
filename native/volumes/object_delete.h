#pragma once
// Deleting on an object-storage drive, past the drive: one rclone run per target against the
// storage of the drive's profile, each logged to the object-storage log.

#include <optional>
#include <string>
#include <vector>

#include "core/cancel_flag.h"
#include "remote/object_storage_profile.h"

namespace tandemix::volumes {

// Deletes the paths on the storage of `profile`: "purge" for a folder (one of `folder_paths`,
// one holding another requested path, or one the storage reports), "deletefile" otherwise.
// Every path must lie on an object-storage drive of that profile ("err.remote.notOurs"
// otherwise, nothing deleted). Succeeds at once with no paths, and when cancelled; a run that
// fails for an object the storage no longer lists counts as deleted; fails with the engine's
// error text.
std::optional<std::string> delete_object_storage_paths(const remote::ObjectStorageProfile& profile,
                                                       const std::vector<std::string>& paths,
                                                       const std::vector<std::string>& folder_paths,
                                                       const CancelFlag& cancel);

}  // namespace tandemix::volumes
