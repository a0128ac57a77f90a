/*
 * Resolves both paths before comparing them by components, so links and ".." cannot hide a target
 * that lies in its own source.
 */
#include "jobs/compare_paths.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>

#include "core/path_functions.h"
#include "core/path_text.h"
#include "core/path_components.h"

namespace tandemix {

Result<bool> target_inside_source(const std::string& source, const std::string& target) {
  if (has_nul_byte(source)) return nul_byte_error();
  struct stat meta {};
  // lstat leaves a final link unresolved, so a link to a folder ends as false below; compare_trees
  // passes the resolved path for that reason.
  if (lstat(source.c_str(), &meta) != 0) {
    if (errno == ENOENT) return false;
    return IoError::from_errno(errno, source);
  }
  if (!S_ISDIR(meta.st_mode)) return false;
  char* resolved = realpath(source.c_str(), nullptr);
  if (resolved == nullptr) {
    // The source can vanish after the lstat; that counts as missing too.
    if (errno == ENOENT) return false;
    return IoError::from_errno(errno, source);
  }
  const std::string canonical_source(resolved);
  free(resolved);
  auto normalized_target = normalize_target_path(target);
  if (!normalized_target) return normalized_target.error();
  return path_starts_with(normalized_target.value(), canonical_source);
}

}  // namespace tandemix
