/*
 * Answers what kind of drive a Drive stands for, where its folder is and what it can do, all from
 * the one variant it holds. The kind follows from the record's type and is not stored, so the two
 * cannot disagree.
 */
#include "drives/drive.h"

namespace tandemix::drives {

// Fields not named keep the defaults of DriveCapabilities: SftpServer, for example, still keeps
// empty folders and renames in place.
DriveCapabilities capabilities_of(DriveKind kind) {
  switch (kind) {
    case DriveKind::Local:
      return {};
    case DriveKind::ObjectStorage:
      return {.keeps_empty_folders = false, .has_trash = false, .renames_in_place = false, .is_remote = true,
              .needs_login = true};
    case DriveKind::RcloneServer:
    case DriveKind::SftpServer:
      return {.has_trash = false, .is_remote = true, .needs_login = true};
    case DriveKind::OwnNfs:
      return {.has_trash = false, .is_remote = true};
  }
  // Reached only by a value that is none of the enumerators.
  return {};
}

DriveKind Drive::kind() const {
  struct Kind {
    DriveKind operator()(std::monostate) const { return DriveKind::Local; }
    DriveKind operator()(const remote::ObjectStorageMount&) const { return DriveKind::ObjectStorage; }
    DriveKind operator()(const remote::RemoteMountMatch&) const { return DriveKind::RcloneServer; }
    DriveKind operator()(const remote::SftpMountMatch&) const { return DriveKind::SftpServer; }
    DriveKind operator()(const OwnNfsMount&) const { return DriveKind::OwnNfs; }
  };
  // std::visit needs an overload for every alternative, so a new record type does not compile
  // until it is handled here and in root().
  return std::visit(Kind{}, record_);
}

std::string Drive::root() const {
  struct Root {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(const remote::ObjectStorageMount& m) const { return m.mount_path; }
    std::string operator()(const remote::RemoteMountMatch& m) const { return m.mount_path; }
    std::string operator()(const remote::SftpMountMatch& m) const { return m.mount_path; }
    std::string operator()(const OwnNfsMount& m) const { return m.mount_path; }
  };
  return std::visit(Root{}, record_);
}

}  // namespace tandemix::drives
