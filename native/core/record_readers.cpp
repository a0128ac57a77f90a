#include "core/record_readers.h"

#include "core/command_args.h"

namespace tandemix::records {

using nlohmann::json;

std::optional<std::string> read_job_item(const json& value) {
  return expect_object(value, "JobItem");
}

std::optional<std::string> read_object_storage_transfer_request(const json& value) {
  return expect_object(value, "ObjectStorageTransferRequest");
}

std::optional<std::string> read_nfs_spec(const json& value) {
  return expect_object(value, "NfsSpec");
}

std::optional<std::string> read_object_storage_delete_request(const json& value) {
  return expect_object(value, "ObjectStorageDeleteRequest");
}

std::optional<std::string> read_remote_storage_delete_request(const json& value) {
  return expect_object(value, "RemoteStorageDeleteRequest");
}

std::optional<std::string> read_object_storage_profile(const json& value) {
  return expect_object(value, "ObjectStorageProfile");
}

std::optional<std::string> read_favorite(const json& value) {
  return expect_object(value, "Favorite");
}

std::optional<std::string> read_undo_delete_item(const json& value) {
  return expect_object(value, "UndoDeleteItem");
}

}  // namespace tandemix::records
