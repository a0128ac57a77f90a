/*
 * Turns preview entries into the JSON array text for the page: preview_json_text makes one object
 * per entry through to_json, which takes the action's word from sync_action_text.
 */
#include "jobs/sync_preview_entry.h"

#include "platform/json_write.h"

namespace tandemix {

std::string_view sync_action_text(SyncAction action) {
  switch (action) {
    case SyncAction::Copy: return "copy";
    case SyncAction::Update: return "update";
    case SyncAction::Delete: return "delete";
    case SyncAction::LeftToRight: return "left_to_right";
    case SyncAction::RightToLeft: return "right_to_left";
    case SyncAction::Conflict: return "conflict";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "conflict";
}

nlohmann::ordered_json to_json(const SyncPreviewEntry& entry) {
  // ordered_json keeps insertion order, so the assignments below fix the key order; a plain json
  // object would sort the keys.
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["rel"] = entry.rel;
  out["action"] = sync_action_text(entry.action);
  out["isDir"] = entry.is_dir;
  out["size"] = entry.size;
  return out;
}

std::string preview_json_text(const std::vector<SyncPreviewEntry>& entries) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const SyncPreviewEntry& entry : entries) list.push_back(to_json(entry));
  return json_text(list);
}

}  // namespace tandemix
