#pragma once
// One entry of a remote drive's listing in local terms: what the drive runners hand to listing,
// copying and comparing.

#include <cstdint>
#include <string>

namespace tandemix {

// One entry of a remote drive's listing in local terms; never sent to the page as it is.
struct RemoteEntry {
  std::string name;
  std::string path;
  uint64_t size = 0;
  int64_t mtime = 0;
  bool is_dir = false;
};

}  // namespace tandemix
