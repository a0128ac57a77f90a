#pragma once
// Which items belong to a Time Machine backup and must never be deleted: the configured backup
// destinations, the backup folder names, and the marker files of a backup.

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tandemix::volumes {

// The mount points that `tmutil destinationinfo` reports, each canonical where possible, in the
// order printed; empty when tmutil cannot run (as on this system) or fails.
std::vector<std::string> time_machine_destinations();

// The values of the "Mount Point" lines of destinationinfo output, which the real program pads
// ("Mount Point   : /Volumes/Backup"): the label, optional blanks, ":", the value trimmed.
std::vector<std::string> parse_destination_mount_points(std::string_view output);

// True when the path (canonical) is or lies below a destination, when one of its components is
// ".MobileBackups", ".timemachine" or "Backups.backupdb" (that one in any ASCII case), or when
// the path or one of up to 64 ancestors holds "backup_manifest.plist",
// "com.apple.TimeMachine.MachineID.plist" (files) or a folder "Backups.backupdb". Folders in
// `unmarked` are known to hold no marker and are not asked again; the folders found without one
// are added, so that paths with common parents look at each parent once.
bool is_in_time_machine_backup(const std::string& path, const std::vector<std::string>& destinations,
                               std::unordered_set<std::string>* unmarked = nullptr);

}  // namespace tandemix::volumes
