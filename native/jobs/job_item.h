#pragma once
// The records of a copy or move job as the page sends them.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "remote/object_storage_profile.h"

namespace tandemix {

// One item: a source path and its full destination path (not the destination folder); both
// may begin with "~".
struct JobItem {
  std::string src;
  std::string dst;
  bool overwrite = false;  // replace an existing destination
};

// "copy" and "move"; any other text runs as a copy that never takes the object-storage path.
enum class JobKind { Copy, Move, Other };

JobKind job_kind_from_text(const std::string& kind);

// A copy into or out of one object-storage drive, as derived from the items or sent by the page.
struct ObjectStorageTransferRequest {
  remote::ObjectStorageProfile profile;
  std::string mount_path;
  bool source_is_object_storage = false;  // download; false: upload
};

// One job as the engine runs it.
struct CopyJob {
  std::string job_id;
  JobKind kind = JobKind::Copy;
  std::vector<JobItem> items;
  std::optional<ObjectStorageTransferRequest> object_storage;
};

// The items of a list that the JobItem reader accepted (objects or three-element arrays).
std::vector<JobItem> job_items_from_json(const nlohmann::json& list);

// A request that read_object_storage_transfer_request accepted.
ObjectStorageTransferRequest object_storage_request_from_json(const nlohmann::json& value);

// The reader the command table uses for an `ObjectStorageTransferRequest` argument: `profile`
// (an ObjectStorageProfile), `mountPath` and `sourceIsObjectStorage`; the problem, or none.
std::optional<std::string> read_object_storage_transfer_request(const nlohmann::json& value);

}  // namespace tandemix
