#pragma once
// Unmounting and ejecting through the desktop: `gio mount` for what the desktop mounted (GVfs
// shares; disks through udisks, or eject(1) without a system bus), and the kernel's unmount
// for any mount: umount, or fusermount3 -u for a FUSE mount. Paths always travel as one argument.

#include <chrono>
#include <optional>
#include <string>

#include "platform/child_process.h"

namespace tandemix {

enum class DesktopStep { Unmount, Eject };

// Runs `gio mount -u PATH` or `gio mount -e PATH` to its end (PATH may be a share's address),
// killed after `limit` when one is given; fails only when gio cannot start.
Result<ChildOutcome> run_desktop_step(DesktopStep step, const std::string& path,
                                      std::optional<std::chrono::milliseconds> limit = std::nullopt);

// The program that unmounts a kernel mount: fusermount3 for a FUSE mount, else umount.
Program kernel_unmount_program(bool fuse);

// Runs `umount PATH` or `fusermount3 -u PATH` to its end; fails only when it cannot start.
Result<ChildOutcome> run_kernel_unmount(const std::string& path, bool fuse);

}  // namespace tandemix
