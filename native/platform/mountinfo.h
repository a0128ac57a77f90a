#pragma once
// The system's list of mounts, read from /proc/self/mountinfo (the counterpart of getfsstat and
// of the output of mount). Tests replace the source with a recorded text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tandemix {

struct MountInfoEntry {
  std::string mount_point;  // octal escapes (\040 for a space) decoded; exact bytes
  std::string fs_type;      // as the kernel names it: "ext4", "nfs4", "fuse.sshfs"
  std::string source;       // the mount source, escapes decoded
  std::uint64_t id = 0;     // the mount's id, as statx(2) reports it in stx_mnt_id
  std::uint32_t dev_major = 0;  // the device of its files (st_dev), as "major:minor" gives it
  std::uint32_t dev_minor = 0;
};

// One entry per well-formed line of a mountinfo text, in its order; other lines are skipped.
std::vector<MountInfoEntry> parse_mountinfo(std::string_view text);

// The current mounts of this process's namespace; nothing when the list cannot be read.
std::optional<std::vector<MountInfoEntry>> read_mountinfo();

// For tests: while it lives, read_mountinfo parses the given text (nothing = unreadable).
class ScopedMountInfoOverride {
 public:
  explicit ScopedMountInfoOverride(std::optional<std::string> text);
  ~ScopedMountInfoOverride();
  ScopedMountInfoOverride(const ScopedMountInfoOverride&) = delete;
  ScopedMountInfoOverride& operator=(const ScopedMountInfoOverride&) = delete;

 private:
  bool had_previous_;
  std::optional<std::string> previous_;
};

}  // namespace tandemix
