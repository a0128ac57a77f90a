#pragma once
// The command run_network_delete and the readers of its two optional request records.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/command_body.h"
#include "core/job_manager.h"
#include "volumes/delete_plan.h"

namespace tandemix::volumes {

// An object {profile, mountPath, directoryPaths?} (other keys ignored) or an array of those
// values in that order: the problem found, or none.
std::optional<std::string> read_object_storage_delete_request(const nlohmann::json& value);
// An object {spec, mountPath} (other keys ignored) or an array of those two values.
std::optional<std::string> read_remote_storage_delete_request(const nlohmann::json& value);

// The requests from values the readers accepted (paths turned into their bytes).
ObjectStorageDeleteRequest object_storage_delete_request_from_json(const nlohmann::json& value);
RemoteStorageDeleteRequest remote_storage_delete_request_from_json(const nlohmann::json& value);

// Deletes the paths for good as a cancellable job; answers null, also when cancelled, or the
// run's error text. Refused before the job is registered: an empty id or path list, a path in a
// Time Machine backup.
CommandResult run_network_delete_command(const CommandArgs& args, const CommandContext& context);

// The body with its seams: events and system calls come from the caller.
std::optional<std::string> run_network_delete(JobManager& jobs, NetworkDeleteRun run, const DeleteEvents& events,
                                              const DeleteCalls& calls = system_delete_calls());

}  // namespace tandemix::volumes
