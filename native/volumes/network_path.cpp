#include "volumes/network_path.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "core/path_text.h"
#include "platform/mountinfo.h"
#include "remote/own_mount.h"
#include "core/path_components.h"
#include "volumes/gvfs_shares.h"
#include "volumes/webdav_text.h"

namespace tandemix::volumes {
namespace {

// What identifies the mount holding a path: its mount id where the kernel reports one, and the
// device of its files.
struct MountKey {
  std::optional<std::uint64_t> id;
  std::uint32_t dev_major = 0;
  std::uint32_t dev_minor = 0;
};

// The key of the mount that holds the path (links followed); none when it cannot be examined.
std::optional<MountKey> mount_key_of(const std::string& path) {
  if (has_nul_byte(path)) return std::nullopt;
  struct statx st {};
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_MNT_ID, &st) != 0) return std::nullopt;
  MountKey key{std::nullopt, st.stx_dev_major, st.stx_dev_minor};
  if (st.stx_mask & STATX_MNT_ID) key.id = st.stx_mnt_id;
  return key;
}

// The mount with the key's id; else (a kernel without mount ids) the topmost one whose
// major:minor is the device of the path's files.
const MountInfoEntry* mount_with_key(const std::vector<MountInfoEntry>& mounts, const MountKey& key) {
  const MountInfoEntry* by_device = nullptr;
  for (const MountInfoEntry& entry : mounts) {
    if (key.id && entry.id == *key.id) return &entry;
    if (entry.dev_major == key.dev_major && entry.dev_minor == key.dev_minor) by_device = &entry;
  }
  return by_device;
}

// Inside GVfs's mount the share folder below it decides: its own type, not the FUSE mount's.
std::string type_of(const MountInfoEntry& mount, std::string_view path) {
  if (mount.fs_type == kGvfsFuseType) {
    const auto base = path_components(mount.mount_point);
    const auto parts = path_components(path);
    if (parts.size() > base.size() && path_starts_with(path, mount.mount_point)) {
      if (auto share = parse_gvfs_share(parts[base.size()])) return share->fs_type;
    }
  }
  return mapped_fs_type(mount.fs_type, mount.source);
}

}  // namespace

std::optional<std::string> fs_type_of_path(std::string_view path) {
  // Linux has no type name in statfs; the mount id, or the device, leads to the mount's line in
  // mountinfo.
  std::string current(path);
  std::optional<MountKey> key;
  while (!(key = mount_key_of(current))) {
    const std::optional<PathSplit> split = split_last_component(current);
    if (!split) return std::nullopt;
    current = split->parent.empty() ? std::string(".") : std::string(split->parent);
  }
  const auto mounts = read_mountinfo();
  if (!mounts) return std::nullopt;
  const MountInfoEntry* mount = mount_with_key(*mounts, *key);
  if (!mount) return std::nullopt;
  return ascii_lower(type_of(*mount, current));
}

bool is_network_path(const std::string& path, const MountTable& table) {
  if (remote::is_own_mount(path)) return true;
  if (const auto type = fs_type_of_path(path); type && is_network_fs_type(*type)) return true;
  const std::string* best_point = nullptr;
  const std::string* best_type = nullptr;
  for (const auto& [point, type] : table) {
    if (!path_starts_with(path, point)) continue;
    if (!best_point || point.size() > best_point->size()) {
      best_point = &point;
      best_type = &type;
    }
  }
  return best_type && is_network_fs_type(*best_type);
}

}  // namespace tandemix::volumes
