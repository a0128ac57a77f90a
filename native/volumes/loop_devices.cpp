/*
 * Lists loop devices with a file attached by reading the block device folder, and polls the same
 * folder until one of them has let go of its file. Both rest on one sign, the loop/backing_file
 * entry under the device's folder, and neither opens the device itself. The folder is a parameter,
 * so a made-up tree can take the place of /sys/block.
 */
#include "volumes/loop_devices.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

namespace tandemix::volumes {
namespace {

namespace fs = std::filesystem;

// The number after "loop" in "loop12" (and "loop12p1"'s 12); -1 for another name.
long loop_number(const std::string& name) {
  if (name.rfind("loop", 0) != 0 || name.size() == 4) return -1;
  const std::size_t end = name.find_first_not_of("0123456789", 4);
  if (end == 4) return -1;
  return std::stol(name.substr(4, end - 4));
}

}  // namespace

std::vector<LoopDevice> attached_loop_devices(const std::string& sys_block) {
  std::vector<std::pair<long, LoopDevice>> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(sys_block, ec)) {
    const std::string name = entry.path().filename();
    const long number = loop_number(name);
    // loop_number gives 12 for loop12p1 as well, so a p after the digits is checked here to keep
    // partitions from being listed as devices.
    if (number < 0 || name.find('p', 4) != std::string::npos) continue;
    std::ifstream in(entry.path() / "loop" / "backing_file", std::ios::binary);
    std::string backing;
    // A loop device without a file has no backing_file, or an empty one.
    if (!in || !std::getline(in, backing) || backing.empty()) continue;
    LoopDevice device{"/dev/" + name, backing, {}};
    std::vector<std::string> parts;
    for (const auto& inner : fs::directory_iterator(entry.path(), ec)) {
      const std::string part = inner.path().filename();
      if (part.rfind(name + "p", 0) == 0 && part.size() > name.size() + 1 &&
          part.find_first_not_of("0123456789", name.size() + 1) == std::string::npos) {
        parts.push_back(part);
      }
    }
    // Sorts by number, since as text loop3p10 would come before loop3p2. The filter above let only
    // digits through after the p, which stol needs.
    std::sort(parts.begin(), parts.end(), [&](const std::string& a, const std::string& b) {
      return std::stol(a.substr(name.size() + 1)) < std::stol(b.substr(name.size() + 1));
    });
    for (const auto& part : parts) device.partitions.push_back("/dev/" + part);
    found.emplace_back(number, std::move(device));
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<LoopDevice> devices;
  for (auto& [number, device] : found) devices.push_back(std::move(device));
  return devices;
}

bool wait_until_detached(const std::string& device, std::chrono::milliseconds limit, const std::string& sys_block) {
  const std::string name = device.substr(device.rfind('/') + 1);
  const fs::path backing = fs::path(sys_block) / name / "loop" / "backing_file";
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    std::error_code ec;
    if (!fs::exists(backing, ec)) return true;
    // The file is looked at before the clock, so a limit of zero still gives one real check.
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace tandemix::volumes
