#include "drives/resolve_drive.h"

namespace tandemix::drives {

Drive resolve_drive(const std::string& path) { return resolve_drive(path, remote::copy_mount_records()); }

Drive resolve_drive(const std::string& path, const std::vector<remote::MountRecord>& records) {
  if (records.empty()) return Drive();
  if (auto objects = remote::find_object_storage_mount(path, records)) return Drive(std::move(*objects));
  // One search over the other drives normalises the path once. Their folders are made side by
  // side below the one mount root, so at most one holds a path; should two ever nest, the deeper
  // answers, as the mounted file systems do.
  const auto own = remote::find_deepest_drive(path, records,
                                              [](const remote::MountRecord& r) { return !r.object_storage; });
  if (!own) return Drive();
  if (auto served = remote::rclone_remote_match(*own)) return Drive(std::move(*served));
  if (auto sftp = remote::sftp_mount_match(*own)) return Drive(std::move(*sftp));
  return Drive(OwnNfsMount{own->mount_path, own->descriptor});
}

}  // namespace tandemix::drives
