#pragma once
// Mounting an NFS export through GVfs's NFS client (libnfs in user space), for users without
// root and for kernels without an NFS client.

#include <string>

#include "volumes/nfs_spec.h"
#include "platform/desktop_mount.h"
#include "platform/io_error.h"

namespace tandemix::volumes {

// Whether mount(8) could mount NFS here: the kernel lists its client or has it as a module, and
// nfs-common's mount.nfs is installed; or mount(8) is a test's stand-in.
bool kernel_has_nfs_client();

// Checks the request, refuses what GVfs's client cannot do, mounts "nfs://host/path" through
// GIO and lists the share's folder once; answers the folder (below GVfs's FUSE folder). An
// export that was not mounted before is noted as the program's own, so the exit unmounts it.
// Fails with an "err.nfs." key; a share it mounted but cannot list is unmounted again.
Result<std::string> mount_nfs_through_gvfs(const NfsSpec& spec, const DesktopMountHooks& hooks);

// The kernel's client where nfs_client_for chooses it (mount_nfs), else GVfs's.
Result<std::string> mount_nfs_export(const NfsSpec& spec, const DesktopMountHooks* hooks);

}  // namespace tandemix::volumes
