#include "volumes/delete_plan.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <unordered_set>

#include "core/call_unless_cancelled.h"
#include "core/error_text.h"
#include "core/path_functions.h"
#include "core/path_text.h"
#include "remote/drive_folders.h"
#include "remote/mount_registry.h"
#include "remote/object_storage_lookup.h"
#include "core/path_components.h"
#include "remote/rclone_rc.h"
#include "volumes/delete_count.h"
#include "volumes/delete_nfs.h"
#include "volumes/delete_tree.h"
#include "volumes/mount_table.h"
#include "volumes/network_path.h"
#include "volumes/object_delete.h"
#include "volumes/remote_delete.h"
#include "volumes/time_machine.h"
#include "volumes/webdav_delete.h"
#include "volumes/webdav_lookup.h"

namespace tandemix::volumes {
namespace {

constexpr auto kCountingTime = std::chrono::seconds(2);
constexpr const char* kInvalidRequest = "Ungültiger Löschauftrag";
constexpr const char* kRootRefused = "Das Stammverzeichnis des Netzlaufwerks kann nicht gelöscht werden";
constexpr const char* kNotNetwork = "ist kein Netzwerkpfad";

enum class PlanEngine { Tree, Nfs, WebDav };

struct PlanEntry {
  std::string path;
  std::uint64_t count = 0;
  PlanEngine engine = PlanEngine::Tree;
};

std::vector<std::string> expand_all(const std::vector<std::string>& paths) {
  std::vector<std::string> expanded;
  expanded.reserve(paths.size());
  for (const std::string& path : paths) expanded.push_back(expand_tilde(path));
  return expanded;
}

bool is_nfs_type(const std::optional<std::string>& type) { return type && (*type == "nfs" || *type == "nfs4"); }

std::string without_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool has_dot_component(const std::string& path) {
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    const std::string_view part = std::string_view(path).substr(pos, end - pos);
    if (part == "." || part == "..") return true;
    pos = end + 1;
  }
  return false;
}

// The path with its parent folder resolved (its last name is never followed).
std::string with_canonical_parent(const std::string& path) {
  const std::optional<PathSplit> split = split_last_component(path);
  if (!split || split->parent.empty()) return path;
  return join_path(canonical_or_unchanged(std::string(split->parent)), split->name);
}

bool is_drive_folder(const std::string& path) {
  for (const remote::MountRecord& record : remote::copy_mount_records()) {
    if (path_equals(record.mount_path, path)) return true;
  }
  return false;
}

bool is_mount_root(const std::string& path) {
  struct stat st {};
  // A link is no mount point itself, whatever it points to.
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return false;
  return remote::is_mount_point(path) || system_mount_points().count(path) > 0 || is_drive_folder(path);
}

std::optional<std::string> run_object_storage(const remote::ObjectStorageProfile& profile, const std::string& mount_path,
                                              const std::vector<std::string>& paths,
                                              const std::vector<std::string>& folders, DeleteProgress& progress) {
  report_delete_path(progress, mount_path);
  std::optional<std::string> error = delete_object_storage_paths(profile, paths, folders, progress.cancel);
  if (!error && !progress.cancelled()) {
    remote::forget_rclone_vfs_dirs(mount_path, paths);
    add_deleted_count(progress, mount_path, paths.size());
  }
  return error;
}

// The object-storage drive holding every path, when all lie on one and the same drive.
std::optional<remote::ObjectStorageMount> common_object_storage_drive(const std::vector<std::string>& paths) {
  std::optional<remote::ObjectStorageMount> first;
  for (const std::string& path : paths) {
    std::optional<remote::ObjectStorageMount> drive = remote::find_object_storage_mount(path);
    if (!drive) return std::nullopt;
    if (!first) {
      first = std::move(drive);
    } else if (drive->descriptor != first->descriptor || !path_equals(drive->mount_path, first->mount_path)) {
      return std::nullopt;
    }
  }
  return first;
}

std::optional<std::string> parent_folder(const std::string& path) {
  const std::optional<PathSplit> split = split_last_component(path);
  if (!split || split->parent.empty()) return std::nullopt;
  return std::string(split->parent);
}

// How one planned path ended: deleted, or the run ends with the error text (none when the
// failure is the engine's answer to the cancel).
struct PathOutcome {
  bool deleted = false;
  std::optional<std::string> error;
};

PathOutcome delete_planned_path(const PlanEntry& entry, const std::vector<WebDavMount>& webdav_mounts,
                                WebDavCredentialCache& logins, std::vector<std::string>& deleted_parents,
                                DeleteProgress& progress) {
  if (entry.engine == PlanEngine::WebDav) {
    std::optional<WebDavDeleteFailure> failed = remove_webdav_entry(entry.path, webdav_mounts, logins, progress);
    if (!failed) {
      progress.events.path_deleted(entry.path);
      add_deleted_count(progress, entry.path, entry.count);
      if (std::optional<std::string> parent = parent_folder(entry.path)) deleted_parents.push_back(*parent);
      return {true, std::nullopt};
    }
    if (failed->is_run_text) return {false, failed->error.text()};
    if (progress.cancelled() && failed->error.message == "cancelled") return {false, std::nullopt};
    return {false, delete_error_text(entry.path, failed->error)};
  }
  Status deleted = ok_status();
  if (entry.engine == PlanEngine::Nfs) {
    deleted = delete_nfs_tree(entry.path, progress);
    if (deleted) progress.events.path_deleted(entry.path);
  } else {
    struct stat st {};
    if (lstat(entry.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) report_delete_path(progress, entry.path);
    if (progress.cancelled()) return {false, std::nullopt};
    deleted = delete_tree_with_retry(entry.path, progress);
  }
  if (deleted) return {true, std::nullopt};
  if (progress.cancelled() && is_delete_cancelled(deleted.error())) return {false, std::nullopt};
  return {false, delete_error_text(entry.path, deleted.error())};
}

std::optional<std::string> run_mounted_plan(const std::vector<std::string>& paths, DeleteProgress& progress) {
  // The checks resolve paths through the mounts, which a server that never answers blocks.
  const std::optional<std::optional<std::string>> refusal =
      call_unless_cancelled(progress.cancel, [paths] { return check_mounted_delete_paths(paths); });
  if (!refusal) return std::nullopt;
  if (*refusal) return *refusal;
  const DeleteClock::time_point deadline = progress.calls.now() + kCountingTime;
  const std::vector<WebDavMount> webdav_mounts = read_webdav_mounts();
  WebDavCredentialCache logins;
  std::vector<PlanEntry> plan;
  bool all_counted = true;
  for (const std::string& path : paths) {
    if (progress.cancelled()) break;
    if (is_nfs_type(fs_type_of_path(path))) {
      plan.push_back({path, 0, PlanEngine::Nfs});
      all_counted = false;
    } else if (const std::optional<WebDavMount> volume = find_webdav_mount(webdav_mounts, path);
               // An anonymous share is deleted through its mount, which needs no login.
               volume && has_stored_webdav_login(*volume, logins)) {
      plan.push_back({path, 0, PlanEngine::WebDav});
      all_counted = false;
    } else {
      Result<std::uint64_t> counted = count_delete_entries(path, progress.cancel, deadline, progress.calls.now);
      if (!counted) all_counted = false;
      plan.push_back({path, counted ? counted.value() : 0, PlanEngine::Tree});
    }
  }
  if (all_counted && !plan.empty()) {
    std::uint64_t total = 0;
    for (const PlanEntry& entry : plan) total += entry.count;
    progress.total = total;
    if (total != 0) report_delete_total(progress);
  }
  std::vector<std::string> deleted_parents;
  std::optional<std::string> error;
  for (const PlanEntry& entry : plan) {
    if (progress.cancelled()) break;
    PathOutcome outcome = delete_planned_path(entry, webdav_mounts, logins, deleted_parents, progress);
    if (!outcome.deleted) {
      error = std::move(outcome.error);
      break;
    }
  }
  refresh_deleted_parent_folders(std::move(deleted_parents));
  return error;
}

}  // namespace

std::optional<std::string> find_time_machine_protected_path(const std::vector<std::string>& paths) {
  const std::vector<std::string> destinations = time_machine_destinations();
  // The paths of one delete mostly share their parents; each folder is asked once (on a network
  // volume every question is a round trip to the server).
  std::unordered_set<std::string> unmarked;
  for (const std::string& path : paths) {
    std::string expanded = expand_tilde(path);
    if (is_in_time_machine_backup(expanded, destinations, &unmarked)) return expanded;
  }
  return std::nullopt;
}

std::optional<std::string> check_mounted_delete_paths(const std::vector<std::string>& paths) {
  for (const std::string& requested : paths) {
    const std::string path = without_trailing_slashes(requested);
    if (path.empty() || path.front() != '/' || has_dot_component(path) || has_nul_byte(path)) {
      return std::string(kInvalidRequest);
    }
    if (path == "/" || is_mount_root(path)) return path_error_text(requested, kRootRefused);
    if (!is_network_path(with_canonical_parent(path), read_mount_table())) {
      return path_error_text(requested, kNotNetwork);
    }
  }
  return std::nullopt;
}

std::optional<std::string> delete_network_paths(const NetworkDeleteRun& run, const DeleteEvents& events,
                                                const DeleteCalls& calls) {
  DeleteProgress progress(events, run.job_id, run.cancel, calls);
  report_delete_path(progress, "");
  const std::vector<std::string> paths = expand_all(run.paths);
  if (std::optional<remote::ObjectStorageMount> drive = common_object_storage_drive(paths)) {
    const std::vector<std::string> folders =
        run.object_storage ? expand_all(run.object_storage->directory_paths) : std::vector<std::string>{};
    return run_object_storage(drive->profile, drive->mount_path, paths, folders, progress);
  }
  if (run.object_storage) {
    return run_object_storage(run.object_storage->profile, expand_tilde(run.object_storage->mount_path), paths,
                              expand_all(run.object_storage->directory_paths), progress);
  }
  if (run.remote_storage) {
    return delete_remote_drive_paths(run.remote_storage->spec, expand_tilde(run.remote_storage->mount_path), paths,
                                     progress);
  }
  return run_mounted_plan(paths, progress);
}

}  // namespace tandemix::volumes
