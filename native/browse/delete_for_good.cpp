#include "browse/delete_for_good.h"

#include <cerrno>

#include "browse/delete_checks.h"
#include "core/error_text.h"
#include "core/file_functions.h"
#include "core/path_functions.h"
#include "core/path_text.h"
#include "volumes/time_machine.h"

namespace tandemix {

std::optional<std::string> delete_paths_for_good(const std::vector<std::string>& paths) {
  const DeleteContext context = DeleteContext::read();
  std::vector<std::string> doomed;
  bool any_found = false;
  for (const std::string& given : paths) {
    const std::string path = expand_tilde(given);
    if (has_nul_byte(path)) return path_error_text(path, nul_byte_error());
    // A relative path would be resolved against wherever the program was started.
    if (path.empty() || path.front() != '/') return path_error_text(path, IoError::from_errno(EINVAL));
    const Result<ItemStatus> read = item_status_no_follow(path);
    if (!read && read.error().kind == IoErrorKind::NotFound) continue;
    any_found = true;
    if (volumes::is_in_time_machine_backup(path, context.backup_destinations)) {
      return marker_text(Marker::TimeMachineProtected, path);
    }
    if (needs_admin(path, read.value_or(ItemStatus{}))) return marker_text(Marker::NeedsAdmin, path);
    doomed.push_back(path);
  }
  if (!any_found && !paths.empty()) return nothing_found_text(expand_tilde(paths.front()));
  for (const std::string& path : doomed) {
    const Status removed = remove_path(path);
    // The error names the entry inside that failed, such as a drive mounted there, when it can.
    if (!removed) return path_error_text(removed.error().path.empty() ? path : removed.error().path, removed.error());
  }
  return std::nullopt;
}

}  // namespace tandemix
