#include "remote/object_storage_lookup.h"

#include <cstdint>
#include <fstream>
#include <sstream>

#include "remote/drive_folders.h"
#include "remote/mount_registry.h"
#include "remote/path_components.h"
#include "core/path_text.h"

namespace tandemix::remote {
// Listing through the storage needs the object-storage runner, which is not part of this build
// yet; a path on a registered drive gets this error instead of a local listing of the
// (always empty) placeholder folder.
IoError runner_missing() {
  return IoError::own(IoErrorKind::Other, "Object-storage access is not available yet");
}

std::optional<ObjectStorageMount> find_object_storage_mount(const std::string& path) {
  std::vector<MountRecord> drives;
  for (MountRecord& r : copy_mount_records()) {
    if (r.object_storage) drives.push_back(std::move(r));
  }
  if (drives.empty()) return std::nullopt;
  // Resolved without the registry lock: a hanging drive blocks this look-up only.
  const std::string canonical = canonical_or_unchanged(path);
  for (const MountRecord& r : drives) {
    const std::string mount = canonical_or_unchanged(r.mount_path);
    if (path_starts_with(canonical, mount)) {
      return ObjectStorageMount{r.descriptor, mount, canonical, *r.object_storage};
    }
  }
  return std::nullopt;
}

std::optional<Result<std::vector<RemoteEntry>>> list_object_storage_dir(const std::string& folder) {
  if (!find_object_storage_mount(folder)) return std::nullopt;
  return Result<std::vector<RemoteEntry>>(runner_missing());
}

std::optional<Result<bool>> object_storage_path_exists(const std::string& path) {
  const auto mount = find_object_storage_mount(path);
  if (!mount) return std::nullopt;
  const auto split = split_last_component(mount->path);
  if (path_equals(mount->path, mount->mount_path) || !split || split->name == "..") {
    return Result<bool>(true);
  }
  const std::string parent = split->parent.empty() ? mount->mount_path : std::string(split->parent);
  const auto listing = list_object_storage_dir(parent);
  if (!listing) return Result<bool>(false);
  if (!listing->ok()) return Result<bool>(listing->error());
  const std::string name = lossy_text(split->name);
  for (const RemoteEntry& e : listing->value()) {
    if (e.name == name) return Result<bool>(true);
  }
  return Result<bool>(false);
}

ObjectDirectoryTimes load_object_directory_times() {
  const auto dir = app_remote_dir();
  if (!dir.ok()) return {};
  std::ifstream in(join_path(dir.value(), "object-directory-times.json"), std::ios::binary);
  if (!in) return {};
  std::stringstream text;
  text << in.rdbuf();
  ObjectDirectoryTimes times;
  try {
    // The JSON reader rejects text that is not UTF-8.
    const nlohmann::json doc = nlohmann::json::parse(text.str());
    const nlohmann::json& entries = doc.at("entries");
    if (!entries.is_object()) return {};
    for (const auto& [descriptor, folders] : entries.items()) {
      if (!folders.is_object()) return {};
      for (const auto& [folder, secs] : folders.items()) {
        if (!secs.is_number_integer()) return {};
        if (secs.is_number_unsigned() && secs.get<uint64_t>() > INT64_MAX) return {};
        times[descriptor][folder] = secs.get<int64_t>();
      }
    }
  } catch (const nlohmann::json::exception&) {
    return {};  // a missing, half-written or malformed file reads as no recorded times
  }
  return times;
}

}  // namespace tandemix::remote
