#pragma once
// Loop devices through udisks2 on the system bus, as the desktop attaches disk images: polkit
// lets the active session's user attach and mount without being root. Every call opens a bus
// connection of its own, so the bus address is read anew each time. Devices are named as the
// kernel names them ("/dev/loop3", "/dev/loop3p1").

#include <chrono>
#include <string>

#include "platform/io_error.h"

namespace tandemix {

// Whether udisks answers on the system bus, or the bus can start it.
bool udisks_reachable();

// Attaches the file read-only as a new loop device (udisks opens nothing itself: it gets our
// open file) and answers the device. Refusals by polkit fail with kind permission denied.
Result<std::string> udisks_loop_setup(const std::string& image);

// Mounts the file system of the loop device, else of its first partition that has one, waiting
// up to `wait` for udisks to find one; answers the mount point. Fails with kind not found when
// no file system turned up, kind permission denied when polkit refuses.
Result<std::string> udisks_mount_loop(const std::string& loop_device, std::chrono::milliseconds wait);

// Unmounts the file system on the device (a loop device or one of its partitions).
Status udisks_unmount(const std::string& device);

// Deletes the loop device.
Status udisks_delete_loop(const std::string& loop_device);

}  // namespace tandemix
