#pragma once
// The kernel's loop devices and the files behind them, as /sys/block shows them to every user.

#include <chrono>
#include <string>
#include <vector>

namespace tandemix::volumes {

struct LoopDevice {
  std::string device;                   // "/dev/loop3"
  std::string backing_file;             // the attached file's path as the kernel gives it
  std::vector<std::string> partitions;  // "/dev/loop3p1", ... in the kernel's order
};

// Every loop device with a file attached, in the order of their numbers; `sys_block` is the
// folder that lists the block devices.
std::vector<LoopDevice> attached_loop_devices(const std::string& sys_block = "/sys/block");

// Waits until the loop device has no file attached, at most `limit`; false when it still has.
// The kernel answers a detach at once but keeps the file while anyone (a desktop's udev probing
// the new device) holds the device open, and lets go when the last one closes.
bool wait_until_detached(const std::string& device, std::chrono::milliseconds limit,
                         const std::string& sys_block = "/sys/block");

}  // namespace tandemix::volumes
