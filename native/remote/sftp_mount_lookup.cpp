/*
 * Looks up SFTP drives among the recorded mounts; one predicate both filters the search by path
 * and guards the conversion of a single record.
 */
#include "remote/sftp_mount_lookup.h"

namespace tandemix::remote {
namespace {

// The spec is tested first because the last condition dereferences it.
bool is_sftp(const MountRecord& r) { return r.spec && !r.object_storage && r.spec->protocol == RemoteProtocol::Sftp; }

}  // namespace

std::optional<SftpMountMatch> find_sftp_mount(const std::string& path) {
  const auto drive = find_deepest_drive(path, is_sftp);
  if (!drive) return std::nullopt;
  return sftp_mount_match(*drive);
}

std::optional<SftpMountMatch> sftp_mount_match(const MountRecord& record) {
  if (!is_sftp(record)) return std::nullopt;
  return SftpMountMatch{record.mount_path, *record.spec};
}

}  // namespace tandemix::remote
