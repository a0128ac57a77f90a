#pragma once
// The volumes the sidebar lists: the mount points and GVfs shares in the volume roots, then
// the program's own drives, sorted by name.

#include <string>
#include <vector>

namespace tandemix::volumes {

struct VolumeEntry {
  std::string name;  // the folder name (a GVfs share: its host[:port], SMB share or AFP volume);
                     // an own drive: its label; ill-formed UTF-8 replaced
  std::string path;  // exact bytes
  std::string kind;  // "local", "network" or "remote"
};

// Every mount point and GVfs share folder directly in a volume root (names beginning with "."
// left out), "network" when its type is a network type; then each own drive as "remote"; the
// whole list stably sorted by the lower-cased name, bytewise. An unreadable root adds nothing.
std::vector<VolumeEntry> list_volumes();

// The JSON array the page receives: objects with name, path, kind in this order; the path in
// its reversible text form.
std::string volume_entries_json(const std::vector<VolumeEntry>& entries);

}  // namespace tandemix::volumes
