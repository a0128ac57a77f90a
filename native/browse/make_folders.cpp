/*
 * Climbs from the wanted folder to the nearest existing ancestor, then makes the missing ones from
 * the top down, since mkdir needs an existing parent. Folders made before a failure stay recorded
 * in created, so the caller can still pass them to remove_created_folders.
 */
#include "browse/make_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/path_text.h"

namespace tandemix {
namespace {

bool is_folder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

Status create_folders(const std::string& path, std::vector<std::string>* created) {
  if (has_nul_byte(path)) return nul_byte_error();
  if (path.empty() || is_folder(path)) return ok_status();
  // The missing ancestors, found by going up until a folder exists.
  std::vector<std::string> missing = {path};
  for (std::optional<PathSplit> split = split_last_component(path); split && !split->parent.empty();
       split = split_last_component(missing.back())) {
    const std::string parent(split->parent);
    if (is_folder(parent)) break;
    missing.push_back(parent);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (mkdir(it->c_str(), 0777) == 0) {
      if (created) created->push_back(*it);
      continue;
    }
    const int err = errno;
    // A folder that appeared since the check above is accepted. If something else holds the name,
    // EEXIST is reported as ENOTDIR.
    if (err != EEXIST || !is_folder(*it)) return IoError::from_errno(err == EEXIST ? ENOTDIR : err);
  }
  return ok_status();
}

void remove_created_folders(const std::vector<std::string>& created) {
  for (auto it = created.rbegin(); it != created.rend(); ++it) rmdir(it->c_str());
}

}  // namespace tandemix
