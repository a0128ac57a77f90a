/*
 * Converts remote listings into the entries a folder view shows. Both public converters share
 * convert and differ only in whether they pass a map of folder times. For object storage that map
 * comes from object_dir_times_for_path, which finds the drive, loads the recorded times and lets
 * direct_child_times cut them down to one folder, keyed by bare name so that convert can look them
 * up.
 */
#include "browse/remote_entries.h"

#include "core/entry_kinds.h"
#include "drives/resolve_drive.h"
#include "remote/object_storage_lookup.h"
#include "core/path_components.h"

namespace tandemix {
namespace {

// The time object stores report for folders that have none of their own.
constexpr int64_t kPlaceholderFolderTime = 946684800;

// The folder the program stages undo data in; never shown.
constexpr const char* kUndoStagingName = ".TandemixUndo";

std::vector<DirEntry> convert(const std::vector<RemoteEntry>& entries, bool show_hidden,
                              const FolderTimes* folder_times) {
  std::vector<DirEntry> out;
  out.reserve(entries.size());
  for (const RemoteEntry& r : entries) {
    const bool hidden = !r.name.empty() && r.name[0] == '.';
    // The staging folder is tested apart from the hidden rule, so asking for hidden names does not
    // bring it back.
    if ((hidden && !show_hidden) || r.name == kUndoStagingName) continue;
    DirEntry e;
    e.name = r.name;
    e.path = r.path;
    e.is_dir = r.is_dir;
    e.ext = r.is_dir ? std::string() : ext(r.name);
    e.kind = preview_kind(e.ext, r.is_dir);
    e.size = r.is_dir ? 0 : r.size;
    e.mtime = r.mtime;
    // Only a folder at exactly the placeholder time is replaced. A file with that time keeps it,
    // and so does a folder when no map was passed.
    if (folder_times && r.is_dir && r.mtime == kPlaceholderFolderTime) {
      const auto it = folder_times->find(r.name);
      e.mtime = it == folder_times->end() ? 0 : it->second;
    }
    // Set after the replacement, so both times agree.
    e.birth_time = e.mtime;
    e.hidden = hidden;
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace

std::vector<DirEntry> remote_entries_to_dir_entries(const std::vector<RemoteEntry>& entries,
                                                    bool show_hidden) {
  return convert(entries, show_hidden, nullptr);
}

std::vector<DirEntry> object_entries_to_dir_entries(const std::vector<RemoteEntry>& entries,
                                                    bool show_hidden, const FolderTimes& folder_times) {
  return convert(entries, show_hidden, &folder_times);
}

FolderTimes direct_child_times(const std::map<std::string, int64_t>& drive_times,
                               const std::string& prefix) {
  FolderTimes out;
  for (const auto& [key, secs] : drive_times) {
    if (key.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string rest = key.substr(prefix.size());
    // With the prefix "a/", the key "a/x" gives "x". "a/x/y" is dropped for its slash, and "a/"
    // because nothing is left of it.
    if (!rest.empty() && rest.find('/') == std::string::npos) out[rest] = secs;
  }
  return out;
}

FolderTimes object_dir_times_for_path(const std::string& path) {
  const drives::Drive drive = drives::resolve_drive(path);
  const auto* mount = drive.object_storage();
  if (!mount) return {};
  return object_dir_times_for_path(*mount);
}

FolderTimes object_dir_times_for_path(const remote::ObjectStorageMount& mount) {
  const auto relative = relative_path_below(mount.path, mount.mount_path);
  // The closing slash keeps a folder "a" from matching keys such as "ab/z".
  const std::string prefix = relative ? *relative + "/" : std::string();
  const remote::ObjectDirectoryTimes all = remote::load_object_directory_times();
  const auto drive = all.find(mount.descriptor);
  // A drive with no recorded times yields an empty map, and convert then gives its placeholder
  // folders the time 0.
  if (drive == all.end()) return {};
  return direct_child_times(drive->second, prefix);
}

}  // namespace tandemix
