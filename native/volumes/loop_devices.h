#pragma once
// The kernel's loop devices and the files behind them, as /sys/block shows them to every user.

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

}  // namespace tandemix::volumes
