#pragma once
// The system's mount table: which file system is mounted where, and from which source.
// On this system it comes from /proc/self/mountinfo; the parser of the text that the macOS
// `mount` program prints is kept for recorded output.

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace tandemix::volumes {

// Mount point -> file-system type name ("nfs", "ext4", ...), exact bytes, type not lower-cased.
using MountTable = std::map<std::string, std::string>;

struct MountEntry {
  std::string device;   // the mount source: host:/path, a URL, a /dev/ path
  std::string fs_type;
};

// Mount point -> its mount.
using MountSources = std::map<std::string, MountEntry>;

// The current table; empty when it cannot be read. Never fails.
MountTable read_mount_table();
// The current mounts with their sources; empty when they cannot be read. Never fails.
MountSources read_mount_sources();
// The mount points of the system right now (empty when unreadable); compared byte for byte.
std::set<std::string> system_mount_points();

// The type under which the table reports a mountinfo entry: davfs2's mounts ("davfs", or
// "fuse" with an http:// or https:// source) as "webdav"; every other type as it is.
std::string reported_fs_type(std::string_view fs_type, std::string_view source);

// True exactly for the network file-system type names (case-sensitive, whole name).
bool is_network_fs_type(std::string_view type_name);

// Parses the lines "<device> on <mount point> (<type>, <options>)" printed by the macOS mount
// program: the mount point exactly as printed; a later line for the same point wins.
MountTable parse_mount_output(std::string_view output);
// As parse_mount_output, with the device; mount point and device trimmed of white space.
MountSources parse_mount_output_sources(std::string_view output);

}  // namespace tandemix::volumes
