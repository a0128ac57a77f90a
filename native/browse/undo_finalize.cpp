/*
 * Ends the undo time of staged items by sending each to the Trash or, without one, deleting it.
 * finalize_token_folder lists the folder, passes every entry that is not a record to
 * finalize_staged_item, and then clears away what is empty. The records beside the items supply
 * the original path and the decision made at staging.
 */
#include "browse/undo_finalize.h"

#include <sys/stat.h>

#include <vector>

#include "browse/trash_with_origin.h"
#include "browse/undo_dirs.h"
#include "browse/undo_records.h"
#include "core/error_text.h"
#include "core/file_functions.h"
#include "core/path_text.h"
#include "platform/trash.h"
#include "platform/folder_reader.h"

namespace tandemix {

std::optional<std::string> finalize_staged_item(const std::string& staged, const std::string& original) {
  struct stat st {};
  // lstat, so that a dangling link still counts as an item to finalize.
  if (lstat(staged.c_str(), &st) != 0) {
    remove_origin_record(staged);
    return std::nullopt;
  }
  const std::optional<PathSplit> split = split_last_component(staged);
  const std::string folder = split ? std::string(split->parent) : std::string();
  const std::string origin = read_origin_record(staged).value_or(original);
  // The decision recorded at staging holds only while the volume still has no Trash.
  if (no_trash_recorded(folder) && !can_trash(staged)) {
    const Status removed = remove_path(staged);  // stays on the item's own file system
    if (!removed) return path_error_text(origin, removed.error());
  } else {
    const Status trashed = trash_with_origin(staged, origin);
    if (!trashed) return "Papierkorb: " + path_error_text(origin, trashed.error());
  }
  // Reached only after success: a refused item keeps its record, and a later attempt still knows
  // its origin.
  remove_origin_record(staged);
  return std::nullopt;
}

std::optional<std::string> finalize_token_folder(const std::string& folder) {
  std::vector<std::string> items;
  if (Result<std::vector<FolderEntry>> listed = read_folder(folder)) {
    for (const FolderEntry& entry : listed.value()) {
      if (!is_undo_record_name(entry.name)) items.push_back(join_path(folder, entry.name));
    }
  }
  std::optional<std::string> first_failure;
  for (const std::string& staged : items) {
    std::optional<std::string> failure = finalize_staged_item(staged, staged);
    if (failure && !first_failure) first_failure = std::move(failure);
  }
  // Runs after failures too; a folder with items left in it is not removed.
  remove_emptied_undo_dirs({folder});
  return first_failure;
}

}  // namespace tandemix
