#include "volumes/network_path.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "core/path_text.h"
#include "platform/mountinfo.h"
#include "remote/own_mount.h"
#include "remote/path_components.h"

namespace tandemix::volumes {
namespace {

// The id of the mount that holds the path (links followed); none when it cannot be examined.
std::optional<std::uint64_t> mount_id_of(const std::string& path) {
  if (has_nul_byte(path)) return std::nullopt;
  struct statx st {};
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_MNT_ID, &st) != 0) return std::nullopt;
  if (!(st.stx_mask & STATX_MNT_ID)) return std::nullopt;
  return st.stx_mnt_id;
}

std::string ascii_lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

std::optional<std::string> fs_type_of_path(std::string_view path) {
  // Linux has no type name in statfs; the mount id leads to the mount's line in mountinfo.
  std::string current(path);
  std::optional<std::uint64_t> id;
  while (!(id = mount_id_of(current))) {
    const std::optional<PathSplit> split = split_last_component(current);
    if (!split) return std::nullopt;
    current = split->parent.empty() ? std::string(".") : std::string(split->parent);
  }
  const auto mounts = read_mountinfo();
  if (!mounts) return std::nullopt;
  for (const MountInfoEntry& entry : *mounts) {
    if (entry.id == *id) return ascii_lower(entry.fs_type);
  }
  return std::nullopt;
}

bool is_network_path(const std::string& path, const MountTable& table) {
  if (remote::is_own_mount(path)) return true;
  if (const auto type = fs_type_of_path(path); type && is_network_fs_type(*type)) return true;
  const std::string* best_point = nullptr;
  const std::string* best_type = nullptr;
  for (const auto& [point, type] : table) {
    if (!remote::path_starts_with(path, point)) continue;
    if (!best_point || point.size() > best_point->size()) {
      best_point = &point;
      best_type = &type;
    }
  }
  return best_type && is_network_fs_type(*best_type);
}

}  // namespace tandemix::volumes
