#pragma once
// Whether a path lies on one of the program's own drives: a registered drive folder, or anything
// below the mount root (leftovers of a crashed run included).

#include <string>

namespace tandemix::remote {

// True when the canonical path lies at or below a registered drive's folder, or strictly below
// the mount root; the mount root itself is not the program's own.
bool is_own_mount(const std::string& path);

// As is_own_mount for a path that is canonical already: the path itself is never resolved, so a
// mount point whose server hangs is judged without touching it.
bool is_own_mount_canonical(const std::string& canonical_path);

}  // namespace tandemix::remote
