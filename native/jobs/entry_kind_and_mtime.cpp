/*
 * Answers from one of two sources: a path on an object storage mount is looked up there, and any
 * other path goes to stat. An object that is not found becomes ENOENT, the error stat gives for a
 * missing file.
 */
#include "jobs/entry_kind_and_mtime.h"

#include <sys/stat.h>

#include <cerrno>

#include "core/path_text.h"
#include "drives/resolve_drive.h"
#include "remote/object_storage_lookup.h"

namespace tandemix {

Result<EntryKindAndTime> entry_kind_and_mtime(const std::string& path) {
  // c_str() ends at the first NUL, so stat would look at a shorter path.
  if (has_nul_byte(path)) return nul_byte_error();
  const drives::Drive drive = drives::resolve_drive(path);
  if (const auto* mount = drive.object_storage()) {
    const auto found = remote::stat_object_storage_path(*mount);
    if (!found.ok()) return found.error();
    if (!found.value()) return IoError::from_errno(ENOENT, path);
    return EntryKindAndTime{found.value()->is_dir, found.value()->mtime};
  }
  struct stat meta {};
  if (stat(path.c_str(), &meta) != 0) return IoError::from_errno(errno, path);
  return EntryKindAndTime{S_ISDIR(meta.st_mode), static_cast<std::int64_t>(meta.st_mtim.tv_sec)};
}

}  // namespace tandemix
