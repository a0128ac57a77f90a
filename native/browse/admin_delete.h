#pragma once
// Deleting items for good with administrator rights: pkexec runs one fixed shell script that
// clears the immutable and append-only flags of each item and removes it, staying on the item's
// file system; item paths reach the script only as its arguments.

#include <optional>
#include <string>
#include <vector>

namespace tandemix {

// Deletes `paths` (file-system bytes) as administrator; none on success, else the error text:
// "err.path.forbidden"␟path, the invalid-character text, "<path>: <not found>",
// "err.admin.noAuthService" (no authentication service to ask: nothing ran), the runner's own
// error, or "Nicht gelöscht:" with the survivors, the drives mounted inside them (left as
// they are) and the run's output. Every refusal comes before anything runs; an empty list runs
// nothing.
std::optional<std::string> force_delete_admin(const std::vector<std::string>& paths);

// Whether the item at `path` (absolute) must never be deleted as administrator: it, or it with
// only its parent folder made canonical, is one of the system's top-level folders.
bool is_protected_root(const std::string& path);

}  // namespace tandemix
