#include "remote/rclone_remote_lookup.h"

namespace tandemix::remote {
namespace {

bool is_rclone_served(const MountRecord& r) {
  return r.spec && !r.object_storage && r.spec->protocol != RemoteProtocol::Sftp;
}

}  // namespace

std::optional<RemoteMountMatch> find_rclone_remote_mount(const std::string& path) {
  const auto drive = find_deepest_drive(path, is_rclone_served);
  if (!drive) return std::nullopt;
  return rclone_remote_match(*drive);
}

std::optional<RemoteMountMatch> rclone_remote_match(const MountRecord& record) {
  if (!is_rclone_served(record)) return std::nullopt;
  return RemoteMountMatch{record.mount_path, *record.spec, record.obscured_password};
}

}  // namespace tandemix::remote
