#pragma once
// The program's own drives while it runs: one process-wide ordered list behind one mutex,
// unmounting a drive folder and forgetting a drive.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/child_handle.h"
#include "platform/io_error.h"
#include "remote/drive_folders.h"
#include "remote/object_storage_profile.h"
#include "remote/remote_spec.h"

namespace tandemix::remote {

// The remote control of a running rclone mount: an HTTP address on 127.0.0.1 with a login made
// for that drive alone (a command line would show it to every local user, so it travels in the
// environment only).
struct RcControl {
  std::string url;   // "http://127.0.0.1:PORT/"
  std::string user;
  std::string pass;
};

// One drive. Records are added once the drive works and never changed in place, so a copy taken
// under the lock stays a true picture of the drive after the lock is released.
struct MountRecord {
  std::string mount_path;      // the drive's folder below the mount root, as created
  std::string label;           // the folder name, shown as the drive's name
  std::string descriptor;      // identity of the source ("sftp://ann@host:22", "s3://id", "nfs://h/p")
  std::string rc_socket_path;  // control socket of an rclone mount; empty when none
  std::string log_path;        // mount log in the remote-support folder; empty for NFS
  std::optional<std::string> home_path;       // object-storage drives: the mount folder
  std::optional<RemoteSpec> spec;             // server drives: the server's description
  std::optional<ObjectStorageProfile> object_storage;  // object-storage drives: the profile
  std::optional<std::string> obscured_password;  // rclone's obscured form, never the plain text
  std::optional<std::string> askpass_path;       // askpass script of an sshfs mount
  std::optional<RcControl> rc;                   // rclone mounts: their remote control
  // The sshfs or rclone process serving the mount; copies of the record share it, and the
  // record in the registry owns its end (forget_mount).
  std::shared_ptr<ChildHandle> helper;
};

struct MountRegistry {
  std::mutex mu;
  std::vector<MountRecord> records;  // guarded by mu; in the order they were added
};

// The registry, locked while this lives. C++ mutexes are not poisoned by a holder that failed,
// so there is no unusable state to report.
class MountRegistryLock {
 public:
  explicit MountRegistryLock(MountRegistry& registry) : lock_(registry.mu), registry_(&registry) {}
  std::vector<MountRecord>& records() { return registry_->records; }

 private:
  std::unique_lock<std::mutex> lock_;
  MountRegistry* registry_;
};

// Creates the process-wide registry on first use and locks it.
MountRegistryLock lock_mount_registry();

// Copies of every record, in registry order, taken under the lock. Look-ups resolve paths on
// these copies after the lock is released: a drive whose server hangs can block the look-up that
// touches it, never every other reader of the registry.
std::vector<MountRecord> copy_mount_records();

// Among the records that `counts` accepts, the one whose normalised folder holds the normalised
// path; the deepest folder wins, and of equally long folders the later record. With no record
// that counts, the path is not even normalised. Resolved after the lock is released.
std::optional<MountRecord> find_deepest_drive(const std::string& path,
                                              const std::function<bool(const MountRecord&)>& counts);
// The same among `records`, a copy the caller took with copy_mount_records.
std::optional<MountRecord> find_deepest_drive(const std::string& path, const std::vector<MountRecord>& records,
                                              const std::function<bool(const MountRecord&)>& counts);

// Unmounts the folder: nothing to do when it is not a mount point; else umount, and when that
// fails fusermount3 -u (the drives served through FUSE). Fails with own message
// "err.remote.busy" when fusermount3 reports a busy mount, else "err.remote.unmountFailed".
// Each program is killed after `limit` when one is given.
Status unmount_path(const std::string& path,
                    std::optional<std::chrono::milliseconds> limit = std::nullopt);

// Removes the record of the drive at the path (the first whose canonical folder equals the
// path's), then, with the lock released, waits up to 5 s for its helper process before killing
// it, and deletes the drive's socket, log and askpass files and its folder when empty (never a
// recursive delete). With no record, only removes the empty folder at the path. Never fails.
// Call without holding the registry lock.
void forget_mount(const std::string& path);

}  // namespace tandemix::remote
