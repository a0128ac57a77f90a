/*
 * Converts the JSON records of a copy job into the engine's types. The conversions use at(), get()
 * and value() without checks of their own, so a reader must have accepted the record before they
 * run. Paths come in as text and leave as the bytes they stand for.
 */
#include "jobs/job_item.h"

#include "core/record_readers.h"
#include "platform/text.h"

namespace tandemix {

JobKind job_kind_from_text(const std::string& kind) {
  if (kind == "copy") return JobKind::Copy;
  if (kind == "move") return JobKind::Move;
  return JobKind::Other;
}

namespace {

// A path the record reader has checked: the bytes its text form stands for.
std::string path_bytes(const nlohmann::json& value) { return text_to_bytes(value.get<std::string>()).value(); }

}  // namespace

std::vector<JobItem> job_items_from_json(const nlohmann::json& list) {
  std::vector<JobItem> items;
  items.reserve(list.size());
  for (const auto& value : list) {
    // The short form goes by position: ["/a", "/b", true] is source, destination, overwrite.
    if (value.is_array()) {
      items.push_back({path_bytes(value.at(0)), path_bytes(value.at(1)), value.at(2).get<bool>()});
    } else {
      items.push_back({path_bytes(value.at("src")), path_bytes(value.at("dst")), value.at("overwrite").get<bool>()});
    }
  }
  return items;
}

ObjectStorageTransferRequest object_storage_request_from_json(const nlohmann::json& value) {
  return {remote::deserialize_object_storage_profile(value.at("profile")).value(), path_bytes(value.at("mountPath")),
          value.at("sourceIsObjectStorage").get<bool>()};
}

std::optional<std::string> read_object_storage_transfer_request(const nlohmann::json& value) {
  // Must come first: at("profile") below throws when the key is absent.
  if (auto fields = records::read_object_storage_transfer_request(value)) return fields;
  if (auto profile = remote::read_object_storage_profile(value.at("profile"))) return "`profile`: " + *profile;
  return std::nullopt;
}

}  // namespace tandemix
