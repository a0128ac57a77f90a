#pragma once
// What a new drive's folder is called and where it is made.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/io_error.h"

namespace tandemix::remote {

// A folder name from a display name: letters and digits of any script, " ", "-", "." and "_"
// kept, every other character "-"; trimmed; at most 60 characters; no leading or trailing dots.
// None when nothing is left (never ".", "..", or a name holding "/").
std::optional<std::string> sanitize_volume_name(std::string_view display_name);

// A free folder below the mount root for `name`: the name itself, else "<name> 2" up to
// "<name> 50"; an existing empty folder that is no mount point and no registered drive's folder
// is reused. Answers the folder's path and its final name; fails with "err.remote.noAppDir" or
// "err.remote.mountDir".
Result<std::pair<std::string, std::string>> create_mount_dir(const std::string& name);

}  // namespace tandemix::remote
