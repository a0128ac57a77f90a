/*
 * Decides, before a deletion moves or removes an item, whether its path may go on, is skipped or
 * ends the call. One DeleteContext is read first and passed to check_delete_path for each path;
 * the status found there is what needs_admin then looks at.
 */
#include "browse/delete_checks.h"

#include <cerrno>

#include "volumes/time_machine.h"
#include "core/error_text.h"
#include "core/file_functions.h"
#include "core/path_functions.h"
#include "core/path_text.h"

namespace tandemix {

DeleteContext DeleteContext::read() { return {volumes::time_machine_destinations(), volumes::read_mount_table()}; }

CheckedDeletePath check_delete_path(const std::string& given, const DeleteContext& context) {
  CheckedDeletePath checked;
  checked.path = expand_tilde(given);
  // System calls stop at a NUL byte and would act on a shorter path, so this test comes before the
  // status is read.
  if (has_nul_byte(checked.path)) {
    checked.outcome = CheckedDeletePath::Outcome::Refused;
    checked.refusal = path_error_text(checked.path, nul_byte_error());
    return checked;
  }
  const Result<ItemStatus> read = item_status_no_follow(checked.path);
  if (!read && read.error().kind == IoErrorKind::NotFound) {
    checked.outcome = CheckedDeletePath::Outcome::Missing;
    return checked;
  }
  if (read) {
    checked.status = read.value();
  } else {
    checked.read_error = read.error();
  }
  // Also asked when the status could not be read, so an unreadable item inside a backup is refused
  // rather than left at Go.
  if (volumes::is_in_time_machine_backup(checked.path, context.backup_destinations)) {
    checked.outcome = CheckedDeletePath::Outcome::Refused;
    checked.refusal = marker_text(Marker::TimeMachineProtected, checked.path);
  }
  return checked;
}

bool needs_admin(std::string_view path, const ItemStatus& status) {
  if (status.is_protected()) return true;
  const std::optional<PathSplit> split = split_last_component(path);
  return split && is_internal_temp_name(split->name);
}

std::string nothing_found_text(std::string_view first_path) {
  return path_error_text(first_path, os_error_text(ENOENT));
}

}  // namespace tandemix
