#pragma once
// Talking to a running rclone mount through its remote control: dropping cached folder listings
// after changes made past the mount, and waiting for the files it still has to upload.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "remote/mount_registry.h"

namespace tandemix::remote {

// Makes the rclone drive at `mount_path` show changes made on its server at once: for the
// parent folder of each changed path (each folder once, in path order), rclone is told to forget
// its cached listing ("vfs/forget", the whole cache for the drive's root), then the folder is
// listed through the mount. Never fails; does nothing for a drive without a remote control.
void forget_rclone_vfs_dirs(const std::string& mount_path, const std::vector<std::string>& changed_paths);

// What an rclone mount still has to upload: files waiting for their turn, files going up.
struct UploadState {
  std::uint64_t queued = 0;
  std::uint64_t in_progress = 0;
  bool done() const { return queued == 0 && in_progress == 0; }
};

// Asks the mount every 200 ms until nothing is left to upload or `limit` has passed, and answers
// the last state seen. A mount whose remote control does not answer has nothing left that waiting
// could save, and answers an empty state.
UploadState wait_for_rclone_uploads(const RcControl& rc, std::chrono::milliseconds limit);

}  // namespace tandemix::remote
