#pragma once
// Whether a path lies on one of the program's own drives: a registered drive folder, or anything
// below the mount root (leftovers of a crashed run included).

#include <string>

namespace tandemix::remote {

// True when the canonical path lies at or below a registered drive's canonical folder, or
// strictly below the mount root; the mount root itself is not the program's own. Never fails;
// paths are resolved without holding the registry lock.
bool is_own_mount(const std::string& path);

}  // namespace tandemix::remote
