#include "browse/delete_checks.h"

#include <cerrno>

#include "volumes/time_machine.h"
#include "core/error_text.h"
#include "core/path_functions.h"
#include "core/path_text.h"

namespace tandemix {

DeleteContext DeleteContext::read() { return {volumes::time_machine_destinations(), volumes::read_mount_table()}; }

bool needs_admin(std::string_view path, const ItemStatus& status) {
  if (status.is_protected()) return true;
  const std::optional<PathSplit> split = split_last_component(path);
  return split && is_internal_temp_name(split->name);
}

std::string nothing_found_text(std::string_view first_path) {
  return path_error_text(first_path, os_error_text(ENOENT));
}

}  // namespace tandemix
