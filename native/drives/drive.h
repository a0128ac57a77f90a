#pragma once
// What a path's drive is: its kind, its folder, the record the kind's own code works with, and
// what the drive can do. Rooms above ask a Drive (resolve_drive) instead of testing a path for
// each kind of drive.

#include <optional>
#include <string>
#include <variant>

#include "remote/object_storage_lookup.h"
#include "remote/rclone_remote_lookup.h"
#include "remote/sftp_mount_lookup.h"

namespace tandemix::drives {

enum class DriveKind {
  Local,          // the machine's file system, system mounts included
  ObjectStorage,  // the program's own object-storage drive (S3, Swift) over rclone
  RcloneServer,   // the program's own FTP, FTPS, SMB or WebDAV drive, mounted by rclone
  SftpServer,     // the program's own SFTP drive, mounted by sshfs
  OwnNfs,         // an NFS export the program mounted itself
};

// What the commands may expect of a drive, so that they need not know its kind.
struct DriveCapabilities {
  bool keeps_empty_folders = true;  // object stores keep no folders of their own
  bool has_trash = true;            // the program's own drives delete for good
  bool renames_in_place = true;     // false where a rename is a copy and a delete on the server
  bool is_remote = false;           // reached over the network
  bool needs_login = false;         // a stored password or secret is part of reaching it
};

DriveCapabilities capabilities_of(DriveKind kind);

// The program's own NFS drive that holds a path.
struct OwnNfsMount {
  std::string mount_path;  // as registered
  std::string descriptor;  // "nfs://host/export"
};

class Drive {
 public:
  using Record = std::variant<std::monostate, remote::ObjectStorageMount, remote::RemoteMountMatch,
                              remote::SftpMountMatch, OwnNfsMount>;

  Drive() = default;
  explicit Drive(Record record) : record_(std::move(record)) {}

  DriveKind kind() const;
  DriveCapabilities capabilities() const { return capabilities_of(kind()); }
  // The drive's folder: canonical for object storage, as registered for the other own drives;
  // empty for the local drive (finding its mount would cost a look at the mount table).
  std::string root() const;

  // The kind's record; null when the drive is of another kind.
  const remote::ObjectStorageMount* object_storage() const { return std::get_if<remote::ObjectStorageMount>(&record_); }
  const remote::RemoteMountMatch* rclone_server() const { return std::get_if<remote::RemoteMountMatch>(&record_); }
  const remote::SftpMountMatch* sftp_server() const { return std::get_if<remote::SftpMountMatch>(&record_); }
  const OwnNfsMount* own_nfs() const { return std::get_if<OwnNfsMount>(&record_); }

 private:
  Record record_;
};

}  // namespace tandemix::drives
