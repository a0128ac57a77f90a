#include "jobs/job_item.h"

namespace tandemix {

JobKind job_kind_from_text(const std::string& kind) {
  if (kind == "copy") return JobKind::Copy;
  if (kind == "move") return JobKind::Move;
  return JobKind::Other;
}

std::vector<JobItem> job_items_from_json(const nlohmann::json& list) {
  std::vector<JobItem> items;
  items.reserve(list.size());
  for (const auto& value : list) {
    if (value.is_array()) {
      items.push_back({value.at(0).get<std::string>(), value.at(1).get<std::string>(), value.at(2).get<bool>()});
    } else {
      items.push_back({value.at("src").get<std::string>(), value.at("dst").get<std::string>(),
                       value.at("overwrite").get<bool>()});
    }
  }
  return items;
}

ObjectStorageTransferRequest object_storage_request_from_json(const nlohmann::json& value) {
  return {value.at("profile"), value.at("mountPath").get<std::string>(),
          value.at("sourceIsObjectStorage").get<bool>()};
}

}  // namespace tandemix
