#pragma once
// The folders that hold this system's volumes, where macOS has /Volumes.

#include <string>
#include <vector>

namespace tandemix::volumes {

// /media/<user>, /run/media/<user> (user from the password database) and /mnt.
std::vector<std::string> volume_roots_now();

}  // namespace tandemix::volumes
