#include "core/record_readers.h"

#include "core/command_args.h"
#include "core/path_text.h"
#include "platform/text.h"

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

std::optional<std::string> read_remote_spec(const json& value) {
  return expect_object(value, "RemoteSpec");
}

std::optional<std::string> read_object_storage_profile(const json& value) {
  return expect_object(value, "ObjectStorageProfile");
}

std::optional<std::string> read_favorite(const json& value) {
  return expect_object(value, "Favorite");
}

// Both keys hold paths in the text form of their bytes (platform/text.h); other keys are ignored.
std::optional<std::string> read_undo_delete_item(const json& value) {
  if (auto problem = expect_object(value, "UndoDeleteItem")) return problem;
  for (const char* key : {"original", "staged"}) {
    const auto it = value.find(key);
    std::string expected = "a string";
    if (it != value.end() && it->is_string()) {
      const std::optional<std::string> bytes = text_to_bytes(it->get_ref<const std::string&>());
      if (bytes && !has_nul_byte(*bytes)) continue;
      expected = "the text form of a path without NUL";
    }
    return std::string("UndoDeleteItem key \"") + key + "\": expected " + expected + ", found " +
           (it == value.end() ? std::string("no value") : describe_json_value(*it));
  }
  return std::nullopt;
}

}  // namespace tandemix::records
