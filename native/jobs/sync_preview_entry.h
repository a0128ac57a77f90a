#pragma once
// One line of a synchronisation preview, as the comparisons produce it and the page receives it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tandemix {

// What carrying out the line does: the one-way actions, then the two-way ones.
enum class SyncAction { Copy, Update, Delete, LeftToRight, RightToLeft, Conflict };

struct SyncPreviewEntry {
  // Relative to the compared roots, "/"-separated: the names' own bytes, so that the page can
  // join it to either root and name the same file (the answer writes it in its text form).
  std::string rel;
  SyncAction action = SyncAction::Copy;
  bool is_dir = false;
  std::uint64_t size = 0;  // bytes; 0 for folder entries of copies and updates
};

// "copy", "update", "delete", "left_to_right", "right_to_left" or "conflict".
std::string_view sync_action_text(SyncAction action);

// {"rel", "action", "isDir", "size"} in this order.
nlohmann::ordered_json to_json(const SyncPreviewEntry& entry);

// The JSON text of a preview for the page: an array of the entries as above, each `rel` in the
// text form of its bytes (platform/text.h).
std::string preview_json_text(const std::vector<SyncPreviewEntry>& entries);

}  // namespace tandemix
