#include "remote/remote_mounts.h"

#include "platform/json_write.h"
#include "remote/drive_folders.h"
#include "remote/mount_registry.h"

namespace tandemix::remote {

std::vector<RemoteMountInfo> list_remote_mounts() {
  std::vector<RemoteMountInfo> records;
  std::vector<bool> object_storage;
  {
    auto registry = lock_mount_registry();
    for (const MountRecord& record : registry.records()) {
      records.push_back({record.mount_path, record.home_path, record.label, record.descriptor});
      object_storage.push_back(record.object_storage.has_value());
    }
  }
  // The mount test reads the disk, so it runs after the lock is given back.
  std::vector<RemoteMountInfo> out;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (object_storage[i] || is_mount_point(records[i].path)) out.push_back(std::move(records[i]));
  }
  return out;
}

CommandResult remote_mounts_command(const CommandArgs&, const CommandContext&) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const RemoteMountInfo& drive : list_remote_mounts()) {
    nlohmann::ordered_json item = nlohmann::ordered_json::object();
    item["path"] = drive.path;
    item["homePath"] = drive.home_path ? nlohmann::ordered_json(*drive.home_path) : nlohmann::ordered_json(nullptr);
    item["label"] = drive.label;
    item["descriptor"] = drive.descriptor;
    list.push_back(std::move(item));
  }
  return CommandResult::serialized(json_text(list));
}

}  // namespace tandemix::remote
