#pragma once
// Mounting an NFS export as one of the program's own drives.

#include <chrono>
#include <optional>
#include <string>

#include "volumes/nfs_spec.h"
#include "platform/io_error.h"

namespace tandemix::volumes {

// How long mount(8) may run and how often it is looked at, and how long the clean-up's umount may
// take before the folder is detached lazily (tests shorten them).
struct NfsMountLimits {
  std::chrono::milliseconds deadline = std::chrono::seconds(30);
  std::chrono::milliseconds poll = std::chrono::milliseconds(100);
  std::chrono::milliseconds unmount = std::chrono::seconds(15);
};

// Lists a fresh mount's folder without reading entries: none when it opens, else the key of
// nfs_access_error.
std::optional<std::string> nfs_access_problem(const std::string& folder);

// The kernel's client (nfs_client_for): checks the request, mounts the export on a new folder below the mount root, lists the folder
// once and registers the drive; answers the folder. Fails with an "err.nfs." key (or the mount
// root's "err.remote.noAppDir" / "err.remote.mountDir"); every failure after the folder was made
// leaves no process, no mount and no folder behind.
Result<std::string> mount_nfs(const NfsSpec& spec, const NfsMountLimits& limits = {});

}  // namespace tandemix::volumes
