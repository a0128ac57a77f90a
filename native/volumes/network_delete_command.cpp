/*
 * Checks and runs the permanent deletion of paths on network drives as a cancellable job. The two
 * readers validate an optional request record given as an object or an array, and report the first
 * problem as text. The two converters then build the typed requests and rely on that validation,
 * since they unwrap values without testing them. The command gathers its arguments into a
 * NetworkDeleteRun and hands it to run_network_delete, which registers the job, looks for
 * protected paths, deletes and sends the final progress event.
 */
#include "volumes/network_delete_command.h"

#include <functional>

#include "core/call_unless_cancelled.h"
#include "core/error_text.h"
#include "core/job_manager.h"
#include "core/path_text.h"
#include "platform/text.h"
#include "remote/object_storage_profile.h"
#include "remote/remote_spec.h"

namespace tandemix::volumes {
namespace {

using nlohmann::json;

constexpr const char* kInvalidRequest = "Ungültiger Löschauftrag";

std::optional<std::string> path_problem(const json& value) {
  if (!value.is_string()) return "expected a string, found " + describe_json_value(value);
  const auto bytes = text_to_bytes(value.get_ref<const std::string&>());
  // A NUL byte would end the path early in system calls that take C strings, so another path than
  // the one requested could be meant.
  if (!bytes || has_nul_byte(*bytes)) return std::string("expected the text form of a path without NUL");
  return std::nullopt;
}

std::optional<std::string> path_list_problem(const json& value) {
  if (!value.is_array()) return "expected an array of paths, found " + describe_json_value(value);
  for (const json& item : value) {
    // Stops at the first bad item; an empty array passes.
    if (auto problem = path_problem(item)) return problem;
  }
  return std::nullopt;
}

// Precondition: path_problem accepted the value. get_ref throws on a value that is not a string,
// and value() has nothing to give for text that has no byte form.
std::string path_of(const json& value) { return text_to_bytes(value.get_ref<const std::string&>()).value(); }

// The record's fields in order: from an object by key (none when absent) or from an array.
std::optional<std::string> read_request(const json& value, const char* record,
                                        std::initializer_list<const char*> keys, std::size_t required,
                                        const std::function<std::optional<std::string>(std::size_t, const json&)>& check) {
  if (value.is_array()) {
    // Trailing optional values may be left out of an array. With three keys and two required,
    // arrays of two or three values pass, while one or four are reported.
    if (value.size() < required || value.size() > keys.size()) {
      return std::string("expected a ") + record + " array of " + std::to_string(keys.size()) +
             " values, found an array of " + std::to_string(value.size());
    }
  } else if (!value.is_object()) {
    return std::string("expected a ") + record + " object, found " + describe_json_value(value);
  }
  std::size_t i = 0;
  for (const char* key : keys) {
    const json* item = nullptr;
    if (value.is_array()) {
      if (i < value.size()) item = &value[i];
    } else if (auto it = value.find(key); it != value.end()) {
      item = &*it;
    }
    // An optional field that is null counts as absent and is not checked. A required null goes on
    // to check, which reports it as the wrong type.
    if (!item || (i >= required && item->is_null())) {
      if (i < required) return std::string(record) + " key \"" + key + "\": found no value";
    } else if (auto problem = check(i, *item)) {
      return std::string(record) + " key \"" + key + "\": " + *problem;
    }
    // Counts skipped optional fields too, so that i stays the key's position for the array lookup
    // and for check.
    ++i;
  }
  return std::nullopt;
}

// Finds a field in either form of the record. The index must equal the key's position in the
// reader's key list, or the array form would yield another field than the one checked. Null when
// the field is absent.
const json* field(const json& value, const char* key, std::size_t index) {
  if (value.is_array()) return index < value.size() ? &value[index] : nullptr;
  auto it = value.find(key);
  return it == value.end() ? nullptr : &*it;
}

}  // namespace

std::optional<std::string> read_object_storage_delete_request(const json& value) {
  return read_request(value, "ObjectStorageDeleteRequest", {"profile", "mountPath", "directoryPaths"}, 2,
                      [](std::size_t i, const json& item) -> std::optional<std::string> {
                        if (i == 0) return remote::read_object_storage_profile(item);
                        if (i == 1) return path_problem(item);
                        return path_list_problem(item);
                      });
}

std::optional<std::string> read_remote_storage_delete_request(const json& value) {
  return read_request(value, "RemoteStorageDeleteRequest", {"spec", "mountPath"}, 2,
                      [](std::size_t i, const json& item) -> std::optional<std::string> {
                        if (i == 0) return remote::read_remote_spec(item);
                        return path_problem(item);
                      });
}

ObjectStorageDeleteRequest object_storage_delete_request_from_json(const json& value) {
  ObjectStorageDeleteRequest request;
  // The dereferences here and below need a value that read_object_storage_delete_request accepted:
  // profile and mountPath are then present in both forms.
  request.profile = remote::deserialize_object_storage_profile(*field(value, "profile", 0)).value();
  request.mount_path = path_of(*field(value, "mountPath", 1));
  // An absent or null directoryPaths leaves the list empty.
  if (const json* folders = field(value, "directoryPaths", 2); folders && folders->is_array()) {
    for (const json& folder : *folders) request.directory_paths.push_back(path_of(folder));
  }
  return request;
}

RemoteStorageDeleteRequest remote_storage_delete_request_from_json(const json& value) {
  return {remote::deserialize_remote_spec(*field(value, "spec", 0)).value(), path_of(*field(value, "mountPath", 1))};
}

std::optional<std::string> run_network_delete(JobManager& jobs, NetworkDeleteRun run, const DeleteEvents& events,
                                              const DeleteCalls& calls) {
  // Refused before a job exists, so no progress event is sent for it.
  if (run.job_id.empty() || run.paths.empty()) return std::string(kInvalidRequest);
  std::optional<std::string> error;
  {
    // Registered before the first look at the paths: on a drive whose server is slow or gone
    // that look can take as long as the delete, and Cancel must reach it.
    RegisteredRun registered(jobs, run.job_id);
    run.cancel = registered.flag();
    // Two levels of optional: the outer one is empty when the job was cancelled before the look
    // ended, the inner one when no path is protected. The lambda holds its own copy of the paths,
    // so it does not depend on run.
    const std::optional<std::optional<std::string>> protected_path = call_unless_cancelled(
        run.cancel, [paths = run.paths] { return find_time_machine_protected_path(paths); });
    // Returns out of the whole function, so this refusal sends no final event.
    if (protected_path && *protected_path) return marker_text(Marker::TimeMachineProtected, **protected_path);
    // Skipped after a cancel during the look; error then stays empty and the caller gets the same
    // answer as after success.
    if (protected_path) error = delete_network_paths(run, events, calls);
  }
  // Sent after registered has gone out of scope, so the job's registration has ended by the time
  // the listener hears of the end. The event carries the cancel state, which the returned value
  // does not.
  if (events.progress) events.progress(JobProgress::final_event(run.job_id, run.cancel.is_cancelled(), error));
  return error;
}

CommandResult run_network_delete_command(const CommandArgs& args, const CommandContext& context) {
  NetworkDeleteRun run;
  run.job_id = args.text("jobId");
  run.paths = args.text_list("paths");
  if (auto request = args.optional_record("objectStorage")) {
    run.object_storage = object_storage_delete_request_from_json(*request);
  }
  if (auto request = args.optional_record("remoteStorage")) {
    run.remote_storage = remote_storage_delete_request_from_json(*request);
  }
  const std::optional<std::string> error =
      run_network_delete(context.get<JobManager>(), std::move(run), app_delete_events(*context.app));
  // A cancelled run has no error text of its own here unless delete_network_paths gave one, so it
  // normally answers null.
  if (error) return CommandError{*error};
  return nullptr;
}

}  // namespace tandemix::volumes
