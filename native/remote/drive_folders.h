#pragma once
// Where the program's own drives live: the remote-support folder, the mount root inside it,
// and the test whether a folder is a mount point.

#include <string>

#include "platform/io_error.h"

namespace tandemix::remote {

// <data folder>/Remote, created with missing parents and restricted to the owner (mode 0700,
// a failure to restrict ignored); canonical when it can be formed. Fails with own message
// "err.remote.noAppDir" when there is no home folder or it cannot be created.
Result<std::string> app_remote_dir();

// <remote-support folder>/Volumes, created when missing; fails with "err.remote.noAppDir".
Result<std::string> app_volumes_dir();

// Whether a file system is mounted on the path (symbolic links followed): its device differs
// from its parent's, or the kernel marks it as a mount root. A FUSE mount whose server has died
// counts as mounted. False for the root, and when the path or its parent cannot be examined.
bool is_mount_point(const std::string& path);

// As is_mount_point, but a mount whose server does not answer ("not connected") does not count.
bool is_answering_mount_point(const std::string& path);

}  // namespace tandemix::remote
