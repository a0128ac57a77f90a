/*
 * Reduces the requested paths to targets that no folder target already covers, checking each new
 * one against those taken before it.
 */
#include "volumes/delete_targets.h"

#include <algorithm>

#include "core/path_components.h"

namespace tandemix::volumes {

Result<std::vector<DeleteTarget>> build_delete_targets(const std::vector<std::string>& paths,
                                                       const TargetMaker& make) {
  std::vector<DeleteTarget> targets;
  for (const std::string& path : paths) {
    Result<DeleteTarget> made = make(path);
    if (!made) return made.error();
    DeleteTarget target = std::move(made.value());
    const bool covered = std::any_of(targets.begin(), targets.end(), [&](const DeleteTarget& taken) {
      return taken.as_folder && path_starts_with(target.local_path, taken.local_path);
    });
    if (covered) continue;
    if (target.as_folder) {
      // The inner path may come first: for /a/b and then the folder /a, /a/b is dropped and /a
      // appended, so it is not deleted twice.
      std::erase_if(targets, [&](const DeleteTarget& taken) {
        return path_starts_with(taken.local_path, target.local_path);
      });
    }
    targets.push_back(std::move(target));
  }
  return targets;
}

}  // namespace tandemix::volumes
