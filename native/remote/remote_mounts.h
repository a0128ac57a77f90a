#pragma once
// The program's own drives as the page and the volume list see them.

#include <optional>
#include <string>
#include <vector>

#include "remote/remote_spec.h"

namespace tandemix::remote {

struct RemoteMountInfo {
  std::string path;                      // the drive's folder
  std::optional<std::string> home_path;  // the folder to open first (object storage)
  std::string label;
  std::string descriptor;
};

// In registry order: every object-storage drive, and every other drive whose folder the system
// still lists as a mount point. Mount points come from the mount table, so a drive whose server
// hangs is never examined on disk.
std::vector<RemoteMountInfo> list_remote_mounts();

// The JSON array of the command `remote_mounts`: objects with the keys path, homePath (null
// when absent), label and descriptor, in that order; paths in their reversible text form.
std::string remote_mounts_json(const std::vector<RemoteMountInfo>& mounts);

}  // namespace tandemix::remote
