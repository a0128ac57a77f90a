/*
 * Keeps small record files beside the staged items of a token folder: one per item with its
 * original path, and one marker for a volume without a Trash. An item and its record are tied
 * together by the position number at the start of the staged name, so no index is needed. Writing,
 * reading and removing all derive the record's path the same way, and the final sweep drops
 * records whose item has left.
 */
#include "browse/undo_records.h"

#include <unistd.h>

#include <cerrno>
#include <set>
#include <vector>

#include "core/path_functions.h"
#include "core/path_text.h"
#include "platform/replace_file.h"
#include "platform/folder_reader.h"

namespace tandemix {
namespace {

constexpr std::string_view kOriginSuffix = ".origin";
constexpr std::string_view kNoTrashName = "no-trash";

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// "<position>" of a staged name "<position>-<name>"; none for other names.
std::optional<std::string_view> position_of(std::string_view staged_name) {
  const std::size_t dash = staged_name.find('-');
  // Only the first dash counts: "12-a-b.txt" gives "12", while "-x" has an empty prefix and gives
  // none.
  if (dash == std::string_view::npos || !all_digits(staged_name.substr(0, dash))) return std::nullopt;
  return staged_name.substr(0, dash);
}

std::optional<std::string> record_path_of(const std::string& staged) {
  const std::optional<PathSplit> split = split_last_component(staged);
  if (!split) return std::nullopt;
  const std::optional<std::string_view> position = position_of(split->name);
  if (!position) return std::nullopt;
  // "/v/7-a.txt" has its record at "/v/7.origin". Without a dash, that name cannot be taken for a
  // staged item.
  return join_path(split->parent, std::string(*position) + std::string(kOriginSuffix));
}

}  // namespace

bool is_undo_record_name(std::string_view name) {
  if (name == kNoTrashName) return true;
  // "3.origin" is a record; "3-a.origin" is a staged item, since "3-a" is not all digits, and
  // ".origin" alone is too short.
  return name.size() > kOriginSuffix.size() && name.ends_with(kOriginSuffix) &&
         all_digits(name.substr(0, name.size() - kOriginSuffix.size()));
}

Status write_origin_record(const std::string& staged, const std::string& original) {
  const std::optional<std::string> record = record_path_of(staged);
  if (!record) return IoError::from_errno(EINVAL, staged);
  // The closing line feed marks a record written whole; a crash mid-write leaves none.
  return create_new_file(*record, original + "\n");
}

std::optional<std::string> read_origin_record(const std::string& staged) {
  const std::optional<std::string> record = record_path_of(staged);
  if (!record) return std::nullopt;
  Result<std::string> bytes = read_file_bytes(*record);
  if (!bytes) return std::nullopt;
  std::string path = std::move(bytes.value());
  // Accepts only an absolute path with its closing line feed; otherwise the caller falls back to
  // its own idea of the origin.
  if (path.size() < 2 || path.back() != '\n' || path.front() != '/') return std::nullopt;
  // Drops just the last byte, so line feeds within the path itself survive.
  path.pop_back();
  return path;
}

void remove_origin_record(const std::string& staged) {
  if (const std::optional<std::string> record = record_path_of(staged)) unlink(record->c_str());
}

Status record_no_trash(const std::string& token_folder) {
  return create_new_file(join_path(token_folder, kNoTrashName), "");
}

bool no_trash_recorded(const std::string& token_folder) {
  return access(join_path(token_folder, kNoTrashName).c_str(), F_OK) == 0;
}

void remove_leftover_records(const std::string& token_folder) {
  Result<std::vector<FolderEntry>> listed = read_folder(token_folder);
  if (!listed) return;
  std::set<std::string> staged_positions;
  std::vector<std::string> records;
  bool no_trash = false;
  for (const FolderEntry& entry : listed.value()) {
    const std::string_view name = entry.name;
    if (name == kNoTrashName) {
      no_trash = true;
    } else if (is_undo_record_name(name)) {
      records.emplace_back(name);
    } else if (const auto position = position_of(name)) {
      staged_positions.emplace(*position);
    } else {
      // The empty string matches no record, because a record's position has at least one digit; it
      // only keeps the set from being empty.
      staged_positions.emplace("");  // some other entry: the folder is not done
    }
  }
  for (const std::string& record : records) {
    const std::string position = record.substr(0, record.size() - kOriginSuffix.size());
    // With "0.origin", "1.origin" and "1-b.txt" in the folder the set is {"1"}, so only "0.origin"
    // goes.
    if (!staged_positions.contains(position)) unlink(join_path(token_folder, record).c_str());
  }
  // The marker must outlast the last item, because finalizing a remaining one still reads it.
  if (no_trash && staged_positions.empty()) unlink(join_path(token_folder, kNoTrashName).c_str());
}

}  // namespace tandemix
