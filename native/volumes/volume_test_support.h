#pragma once
// For tests of the volume roots, inside a private mount namespace only: empty tmpfs over /media,
// /run/media and /mnt (so no volume of this machine is seen or touched), the user's folders made
// in them, and helpers that mount a tmpfs or read the kernel's own mount list.

#include <sys/mount.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "volumes/volume_roots.h"

namespace tandemix::volumes::test_support_volumes {

// Mounts a small tmpfs on `path`, creating the folder; true on success.
inline bool mount_tmpfs(const std::string& path) {
  ::mkdir(path.c_str(), 0755);
  return ::mount("none", path.c_str(), "tmpfs", 0, "size=1m") == 0;
}

// Hides the machine's volume roots behind empty tmpfs and makes /media/<user> and
// /run/media/<user>; answers the user's name ("" when something failed).
inline std::string hide_volume_roots() {
  const auto user = volume_user_name();
  if (!user) return "";
  struct stat st {};
  // Without /run/media a tmpfs over /run makes room for it, so nothing is created on the host.
  const bool have_run_media = ::stat("/run/media", &st) == 0;
  if (!mount_tmpfs("/media") || !mount_tmpfs("/mnt") || !mount_tmpfs(have_run_media ? "/run/media" : "/run")) {
    return "";
  }
  ::mkdir("/run/media", 0755);
  if (::mkdir(("/media/" + *user).c_str(), 0755) != 0 || ::mkdir(("/run/media/" + *user).c_str(), 0755) != 0) {
    return "";
  }
  return *user;
}

// The kernel's own mount list (never an override): to see what really got unmounted.
inline std::string kernel_mountinfo() {
  std::ifstream in("/proc/self/mountinfo");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// True when the kernel lists `point` as a mount point (a path without blanks or escapes).
inline bool kernel_lists(const std::string& point) {
  return kernel_mountinfo().find(" " + point + " ") != std::string::npos;
}

}  // namespace tandemix::volumes::test_support_volumes
