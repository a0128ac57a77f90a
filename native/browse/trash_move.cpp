#include "browse/trash_move.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "browse/delete_checks.h"
#include "volumes/time_machine.h"
#include "core/error_text.h"
#include "core/file_functions.h"
#include "core/path_functions.h"
#include "core/path_text.h"
#include "platform/trash.h"
#include "volumes/network_path.h"

namespace tandemix {
namespace {

// A text quoted with its double quotes, backslashes and control characters escaped, as the
// Trash facility writes the fields of its failure records.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          char escape[12];
          std::snprintf(escape, sizeof escape, "\\u{%x}", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += escape;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// "Papierkorb: Error during a `trash` operation: <kind> { <field>: "<value>" }".
std::string trash_failure(std::string_view kind, std::string_view field = {}, std::string_view value = {}) {
  std::string record(kind);
  if (!field.empty()) record += " { " + std::string(field) + ": " + quoted(value) + " }";
  return "Papierkorb: Error during a `trash` operation: " + record;
}

// The path made absolute with its parent canonical and its last component kept, so the item
// itself is trashed and never a link's target; else the failure text of the whole batch.
Result<std::string> absolute_item_path(const std::string& path, std::string& failure) {
  std::string absolute = path;
  if (absolute.empty()) {
    failure = trash_failure("CanonicalizePath", "original", path);
    return IoError::from_errno(EINVAL);
  }
  if (absolute.front() != '/') {
    char* cwd = getcwd(nullptr, 0);
    if (!cwd) {
      failure = trash_failure("CouldNotAccess", "target", "[Current working directory]");
      return IoError::from_errno(errno);
    }
    absolute = join_path(cwd, absolute);
    std::free(cwd);
  }
  const std::optional<PathSplit> split = split_last_component(absolute);
  if (!split) {
    failure = trash_failure("TargetedRoot");
    return IoError::from_errno(EINVAL);
  }
  const std::string parent(split->parent);
  char* resolved = realpath(parent.c_str(), nullptr);
  if (!resolved) {
    failure = trash_failure("CanonicalizePath", "original", parent);
    return IoError::from_errno(errno);
  }
  std::string out = join_path(resolved, split->name);
  std::free(resolved);
  return out;
}

// Trashes the batch in order; the first refusal ends it, and what went before stays trashed.
std::optional<std::string> trash_batch(const std::vector<std::string>& batch) {
  std::vector<std::string> absolute;
  for (const std::string& path : batch) {
    std::string failure;
    Result<std::string> item = absolute_item_path(path, failure);
    if (!item) return failure;
    absolute.push_back(std::move(item.value()));
  }
  for (const std::string& path : absolute) {
    const Status trashed = trash_item(path);
    if (!trashed) {
      return trash_failure("Unknown", "description",
                           "While deleting '" + path + "', `trashItemAtURL` failed: " + trashed.error().text());
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> move_paths_to_trash(const std::vector<std::string>& paths,
                                               WhenNoneExist when_none_exist) {
  const DeleteContext context = DeleteContext::read();
  std::vector<std::string> batch;
  bool any_found = false;
  for (const std::string& given : paths) {
    const CheckedDeletePath checked = check_delete_path(given, context);
    if (checked.outcome == CheckedDeletePath::Outcome::Missing) continue;
    if (checked.outcome == CheckedDeletePath::Outcome::Refused) return checked.refusal;
    any_found = true;
    const std::string& path = checked.path;
    // An unreadable status does not stop the checks: the move itself reports what fails.
    if (volumes::is_network_path(path, context.mounts)) {
      const Status removed = remove_path(path);
      if (!removed) return path_error_text(path, removed.error());
      continue;
    }
    if (needs_admin(path, checked.status)) return marker_text(Marker::NeedsAdmin, path);
    batch.push_back(path);
  }
  if (!any_found && !paths.empty() && when_none_exist == WhenNoneExist::Fail) {
    return nothing_found_text(expand_tilde(paths.front()));
  }
  if (batch.empty()) return std::nullopt;
  return trash_batch(batch);
}

}  // namespace tandemix
