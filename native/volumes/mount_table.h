#pragma once
// The system's mount table: which file system is mounted where, and from which source.
// On this system it comes from /proc/self/mountinfo, with the Linux type names of network file
// systems mapped onto the six the program knows, and one entry per GVfs share folder; the parser
// of the text that the macOS `mount` program prints is kept for recorded output.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tandemix::volumes {

// Mount point -> file-system type name ("nfs", "ext4", ...), exact bytes, type not lower-cased.
using MountTable = std::map<std::string, std::string>;

struct MountEntry {
  std::string device;   // the mount source: host:/path, a URL, a /dev/ path
  std::string fs_type;
};

// Mount point -> its mount.
using MountSources = std::map<std::string, MountEntry>;

// One mount of this system, in mount order; GVfs share folders after the kernel's mounts.
struct SystemMount {
  std::string mount_point;  // exact bytes
  std::string device;       // the source; for a GVfs share its address without a user
  std::string fs_type;      // mapped: "nfs", "smbfs", "webdav", ...; others as the kernel names them
  std::string kernel_type;  // as mountinfo names it ("nfs4", "fuse"); for a GVfs share folder ""
};

// Every mount with its mapped type; none when the mount list cannot be read.
std::optional<std::vector<SystemMount>> read_system_mounts();

// The type name the program uses for a Linux mount: nfs4 -> nfs; cifs, smb3 -> smbfs; davfs,
// and "fuse" with an http(s) source (davfs2) -> webdav; every other name unchanged.
std::string mapped_fs_type(std::string_view kernel_type, std::string_view source);

// The current table; empty when it cannot be read. Never fails.
MountTable read_mount_table();
// The current mounts with their sources; empty when they cannot be read. Never fails.
MountSources read_mount_sources();
// The mount points of the system right now (empty when unreadable); compared byte for byte.
std::set<std::string> system_mount_points();

// True exactly for the network file-system type names (case-sensitive, whole name).
bool is_network_fs_type(std::string_view type_name);

// Parses the lines "<device> on <mount point> (<type>, <options>)" printed by the macOS mount
// program: the mount point exactly as printed; a later line for the same point wins.
MountTable parse_mount_output(std::string_view output);
// As parse_mount_output, with the device; mount point and device trimmed of white space.
MountSources parse_mount_output_sources(std::string_view output);

}  // namespace tandemix::volumes
