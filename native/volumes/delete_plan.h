#pragma once
// One permanent delete on network locations: the choice of engine for the request, and the plan
// for paths on mounted file systems (checks, counting for the total, one engine per path).

#include <optional>
#include <string>
#include <vector>

#include "remote/object_storage_profile.h"
#include "remote/remote_spec.h"
#include "volumes/delete_progress.h"

namespace tandemix::volumes {

// The page's request to delete on one object-storage drive.
struct ObjectStorageDeleteRequest {
  remote::ObjectStorageProfile profile;
  std::string mount_path;
  std::vector<std::string> directory_paths;
};

// The page's request to delete on one of the program's rclone drives.
struct RemoteStorageDeleteRequest {
  remote::RemoteSpec spec;
  std::string mount_path;
};

struct NetworkDeleteRun {
  std::string job_id;
  std::vector<std::string> paths;  // as the page sent them
  std::optional<ObjectStorageDeleteRequest> object_storage{};
  std::optional<RemoteStorageDeleteRequest> remote_storage{};
  CancelFlag cancel{};
};

// The first path (tilde expanded) that lies in a Time Machine backup, in its expanded form.
std::optional<std::string> find_time_machine_protected_path(const std::vector<std::string>& paths);

// Runs the delete: sends the start event, then deletes with the engine the request calls for.
// Answers the run's error text; none on success and when cancelled.
std::optional<std::string> delete_network_paths(const NetworkDeleteRun& run, const DeleteEvents& events,
                                                const DeleteCalls& calls = system_delete_calls());

// Checks every path before the plan deletes anything: absolute without "." or ".." components,
// not the root nor a mount point or drive folder, and on a network location (judged with its
// parent folder resolved). Answers the first refusal.
std::optional<std::string> check_mounted_delete_paths(const std::vector<std::string>& paths);

}  // namespace tandemix::volumes
