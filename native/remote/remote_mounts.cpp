/*
 * Turns the mount registry's records into the drives to show, and those into JSON text. The
 * records are copied first, so the mount table is read and compared after the copy is taken.
 * Object-storage drives pass without a look at that table.
 */
#include "remote/remote_mounts.h"

#include <nlohmann/json.hpp>

#include "platform/json_write.h"
#include "platform/mountinfo.h"
#include "remote/mount_registry.h"
#include "core/path_components.h"

namespace tandemix::remote {

std::vector<RemoteMountInfo> list_remote_mounts() {
  const std::vector<MountRecord> records = copy_mount_records();
  std::optional<std::vector<MountInfoEntry>> table;  // read once, and only when needed
  const auto mounted = [&](const std::string& path) {
    // A failed read is kept as an empty table: there is no retry in this call, and server drives
    // drop out.
    if (!table) table = read_mountinfo().value_or(std::vector<MountInfoEntry>{});
    for (const MountInfoEntry& entry : *table) {
      if (path_equals(entry.mount_point, path)) return true;
    }
    return false;
  };
  std::vector<RemoteMountInfo> out;
  for (const MountRecord& r : records) {
    // Testing object_storage first keeps a registry of only such drives from reading the table.
    if (!r.object_storage && !mounted(r.mount_path)) continue;
    out.push_back({r.mount_path, r.home_path, r.label, r.descriptor});
  }
  return out;
}

std::string remote_mounts_json(const std::vector<RemoteMountInfo>& mounts) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const RemoteMountInfo& m : mounts) {
    list.push_back({{"path", m.path},
                    {"homePath", m.home_path ? nlohmann::ordered_json(*m.home_path) : nullptr},
                    {"label", m.label},
                    {"descriptor", m.descriptor}});
  }
  return json_text(list);
}

}  // namespace tandemix::remote
