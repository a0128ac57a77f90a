#pragma once
// Questions the page's navigation asks around every folder change. None fails for a missing path.

#include <optional>
#include <string>

#include "volumes/mount_table.h"

namespace tandemix {

// Whether something exists at `path` (tilde expanded; links followed, so a dangling link does
// not); on an object-storage drive the storage decides, its errors counting as "no".
bool path_exists(const std::string& path);

// The top folder of the drive holding `path` (tilde expanded): an object-storage drive, one of
// the program's own remote drives, or a mounted WebDAV volume; none for any other folder.
std::optional<std::string> navigation_root(const std::string& path);

// As navigation_root, with the system mount table given (the last stage reads it).
std::optional<std::string> navigation_root(const std::string& path, const volumes::MountTable& mounts);

// The user's home folder, the one "~" stands for; none when neither HOME nor the user database
// gives one.
std::optional<std::string> home_dir();

}  // namespace tandemix
