#include "remote/object_storage_ops.h"

#include <chrono>
#include <fstream>

#include "core/path_text.h"
#include "remote/drive_folders.h"
#include "remote/path_components.h"

namespace tandemix::remote {

Status run_object_storage_op(const ObjectStorageMount& mount, std::string_view operation) {
  return runner_missing();
}

std::optional<Status> rename_in_object_storage(const std::string& old_path, const std::string& new_path) {
  const std::optional<ObjectStorageMount> from = find_object_storage_mount(old_path);
  const std::optional<ObjectStorageMount> to = find_object_storage_mount(new_path);
  if (!from || !to) return std::nullopt;
  if (from->descriptor != to->descriptor || from->mount_path != to->mount_path) {
    return Status(IoError::own(IoErrorKind::InvalidInput,
                               "Objekt-Speicher kann nur innerhalb desselben Laufwerks umbenannt werden"));
  }
  return Status(runner_missing());
}

void record_object_directory_time(const std::string& path) {
  const std::optional<ObjectStorageMount> mount = find_object_storage_mount(path);
  if (!mount) return;
  const std::optional<std::string> folder = relative_path_below(mount->path, mount->mount_path);
  if (!folder) return;
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const std::int64_t now = std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
  ObjectDirectoryTimes times = load_object_directory_times();
  times[mount->descriptor].try_emplace(*folder, now);
  const Result<std::string> dir = app_remote_dir();
  if (!dir) return;
  nlohmann::json entries = nlohmann::json::object();
  for (const auto& [descriptor, folders] : times) {
    for (const auto& [name, secs] : folders) entries[descriptor][name] = secs;
  }
  std::ofstream(join_path(dir.value(), "object-directory-times.json"), std::ios::binary | std::ios::trunc)
      << nlohmann::json{{"entries", entries}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace tandemix::remote
