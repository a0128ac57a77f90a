#pragma once
// Where volumes appear on this system, in place of the one folder /Volumes of the original
// platform: the desktop's folders for removable disks, /mnt, and GVfs's folder of shares.

#include <optional>
#include <string>
#include <vector>

namespace tandemix::volumes {

// The real user's name from the password database (never the environment); none without an
// entry, and none for a name that cannot name one folder ("", ".", "..", one with "/").
std::optional<std::string> volume_user_name();

// /media/<user>, /run/media/<user>, /mnt and the GVfs folder, in this order; without a usable
// user name only the last two.
std::vector<std::string> volume_roots();

}  // namespace tandemix::volumes
