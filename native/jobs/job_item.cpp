#include "jobs/job_item.h"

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
    if (value.is_array()) {
      items.push_back({path_bytes(value.at(0)), path_bytes(value.at(1)), value.at(2).get<bool>()});
    } else {
      items.push_back({path_bytes(value.at("src")), path_bytes(value.at("dst")), value.at("overwrite").get<bool>()});
    }
  }
  return items;
}

ObjectStorageTransferRequest object_storage_request_from_json(const nlohmann::json& value) {
  return {value.at("profile"), path_bytes(value.at("mountPath")),
          value.at("sourceIsObjectStorage").get<bool>()};
}

}  // namespace tandemix
