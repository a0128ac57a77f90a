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
    // A relative path would be resolved against wherever the program was started.
    if (!is_absolute_path(expand_tilde(given))) return path_error_text(given, IoError::from_errno(EINVAL));
    const CheckedDeletePath checked = check_delete_path(given, context);
    if (checked.outcome == CheckedDeletePath::Outcome::Missing) continue;
    if (checked.outcome == CheckedDeletePath::Outcome::Refused) return checked.refusal;
    any_found = true;
    if (needs_admin(checked.path, checked.status)) return marker_text(Marker::NeedsAdmin, checked.path);
    doomed.push_back(checked.path);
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
