#pragma once
// Test helper: sets or clears inode flags with chattr ("+i", "-a"). Include as
// "../../tests/support/chattr.h". Tests clear what they set before they end.

#include <string>

#include "platform/child_process.h"

namespace tandemix::test_support {

// False when this file system or user cannot change the flags.
inline bool chattr(const std::string& flags, const std::string& path) {
  ChildRequest request;
  request.program = "/usr/bin/chattr";
  request.args = {flags, path};
  auto outcome = run_child(std::move(request));
  return outcome.ok() && outcome.value().succeeded();
}

}  // namespace tandemix::test_support
