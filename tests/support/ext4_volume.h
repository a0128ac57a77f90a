#pragma once
// Test helper: a second volume for tests that need one (a Trash of its own, a device of its
// own): a fresh ext4 image mounted with a loop device. Only inside a private mount namespace
// (see rerun_test.h); leaving the namespace unmounts it and frees the loop device.
// Include as "../../tests/support/ext4_volume.h".

#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/child_process.h"

namespace tandemix::test_support {

// Makes `image` (16 MiB), formats it and mounts it on the folder `mount_point`, creating that
// folder; an empty text on success, else what failed.
inline std::string mount_ext4_volume(const std::string& image, const std::string& mount_point) {
  ::mkdir(mount_point.c_str(), 0755);
  const std::vector<std::vector<std::string>> steps = {
      {"/usr/bin/truncate", "-s", "16M", image},
      {"/sbin/mkfs.ext4", "-q", image},
      {"/bin/mount", "-o", "loop", image, mount_point},
  };
  for (const auto& step : steps) {
    ChildRequest request;
    request.program = step.front();
    request.args.assign(step.begin() + 1, step.end());
    auto outcome = run_child(std::move(request));
    if (!outcome) return step.front() + ": " + outcome.error().text();
    if (!outcome.value().succeeded()) return step.front() + ": " + outcome.value().err;
  }
  return "";
}

}  // namespace tandemix::test_support
