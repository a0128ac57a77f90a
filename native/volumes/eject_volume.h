#pragma once
// Ejecting a volume of the sidebar: one of the program's own drives through its own unmount,
// anything else in a volume root through the desktop, then the kernel.

#include <string>

#include "platform/io_error.h"

namespace tandemix::volumes {

// Ejects the volume at `path` ("~" expanded, then resolved). An own drive (or a path below one)
// goes to the drive's unmount. Otherwise the path must lie below a volume root (a root itself is
// no volume), else "err.eject.invalidMount" (also for a path that does not resolve). A network mount point:
// `gio mount -u`, and when that fails the kernel's unmount. Anything else: `gio mount -e`, and
// when that fails the kernel's unmount. Fails with "gio: …"/"umount: …" when a tool cannot start,
// and with "err.eject.failed" U+001F the last tool's trimmed standard error and output.
Status eject_volume(const std::string& path);

}  // namespace tandemix::volumes
