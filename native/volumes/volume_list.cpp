/*
 * Gathers the entries of the volume roots and the program's own drives, sorts them together and
 * writes them as JSON. The mount table is read once, before the roots, and each root's entries are
 * looked up in it; the own drives are added without that lookup.
 */
#include "volumes/volume_list.h"

#include <glib.h>

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>

#include "core/path_text.h"
#include "platform/json_write.h"
#include "remote/remote_mounts.h"
#include "volumes/gvfs_shares.h"
#include "volumes/mount_table.h"
#include "volumes/volume_roots.h"
#include "platform/folder_reader.h"

namespace tandemix::volumes {
namespace {

constexpr std::string_view kTimeMachineSnapshots = "com.apple.TimeMachine.localsnapshots";

void append_root(const std::string& root, bool gvfs, const MountTable& table, std::vector<VolumeEntry>& out) {
  Result<std::vector<FolderEntry>> listed = read_folder(root);
  if (!listed) return;
  for (const FolderEntry& entry : listed.value()) {
    const std::string& name = entry.name;
    if (name.front() == '.' || name == kTimeMachineSnapshots) continue;
    const std::string path = join_path(root, name);
    // The lookup needs the exact bytes of the path, so the name is made lossy for display alone.
    const auto mount = table.find(path);
    if (mount == table.end()) continue;  // a plain folder: not a volume
    std::optional<std::string> shown = gvfs ? gvfs_share_name(name) : std::nullopt;
    out.push_back({lossy_text(shown ? *shown : name), path,
                   is_network_fs_type(mount->second) ? "network" : "local"});
  }
}

// Full Unicode lower case of a name that is valid UTF-8.
std::string lower_case(const std::string& name) {
  // The returned string is newly allocated: it has to be copied before g_free releases it.
  gchar* lower = g_utf8_strdown(name.data(), static_cast<gssize>(name.size()));
  std::string out = lower ? lower : name;
  g_free(lower);
  return out;
}

}  // namespace

std::vector<VolumeEntry> list_volumes() {
  const MountTable table = read_mount_table();
  const std::string gvfs = gvfs_folder();
  std::vector<VolumeEntry> entries;
  for (const std::string& root : volume_roots()) append_root(root, root == gvfs, table, entries);
  for (const remote::RemoteMountInfo& drive : remote::list_remote_mounts()) {
    entries.push_back({lossy_text(drive.label), drive.path, "remote"});
  }
  std::vector<std::pair<std::string, VolumeEntry>> keyed;
  keyed.reserve(entries.size());
  // std::move is just a cast here; the entry is moved inside emplace_back, after lower_case has
  // read the name.
  for (VolumeEntry& entry : entries) keyed.emplace_back(lower_case(entry.name), std::move(entry));
  // "Alpha" and "ALPHA" share the key "alpha", so stability keeps the volume from a root ahead of
  // the own drive.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  entries.clear();
  for (auto& [key, entry] : keyed) entries.push_back(std::move(entry));
  return entries;
}

std::string volume_entries_json(const std::vector<VolumeEntry>& entries) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const VolumeEntry& entry : entries) {
    // A braced list of pairs that begin with a string becomes an object, and ordered_json keeps
    // the keys in this order.
    list.push_back({{"name", entry.name}, {"path", entry.path}, {"kind", entry.kind}});
  }
  return json_text(list);
}

}  // namespace tandemix::volumes
