/*
 * Finds token folders whose undo time has run out and finalizes them. The path runs from the mount
 * table to the undo bases, from there to the folders old enough by modification time, and then to
 * finalize_token_folder for each. Age is the only criterion, so folders left by a dead process are
 * found like any others.
 */
#include "browse/undo_cleanup.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "browse/undo_finalize.h"
#include "browse/undo_keep_time.h"
#include "browse/undo_dirs.h"
#include "core/path_text.h"
#include "remote/own_mount.h"
#include "platform/folder_reader.h"

namespace tandemix {
namespace {

// Whole seconds from `then` to `now`; none when `then` is invalid or lies in the future.
std::optional<long long> whole_seconds_between(const timespec& then, const timespec& now) {
  if (then.tv_nsec < 0 || then.tv_nsec >= 1'000'000'000) return std::nullopt;
  long long secs = static_cast<long long>(now.tv_sec) - then.tv_sec;
  long nanos = now.tv_nsec - then.tv_nsec;
  // Borrows a second: from 100.9 to 700.1 the difference starts as 600 s and -0.8 s and becomes
  // 599 s and 0.2 s, not yet 600 whole seconds.
  if (nanos < 0) {
    --secs;
    nanos += 1'000'000'000;
  }
  // Also catches a time less than a second ahead, which the borrow turned into -1.
  if (secs < 0) return std::nullopt;
  return secs;
}

}  // namespace

std::vector<std::string> undo_bases(const volumes::MountTable& mounts) {
  std::vector<std::string> bases;
  auto add = [&](std::string base) {
    if (std::find(bases.begin(), bases.end(), base) == bases.end()) bases.push_back(std::move(base));
  };
  if (auto app = application_undo_base()) add(*app);
  // Added even when the table lacks "/"; when it has it, `add` drops the second one.
  add(join_path("/", kVolumeUndoBase));
  for (const auto& [point, type] : mounts) {
    // Mount points come canonical from the kernel; the server behind one is never asked.
    if (volumes::is_network_fs_type(type) || remote::is_own_mount_canonical(point)) continue;
    add(join_path(point, kVolumeUndoBase));
  }
  return bases;
}

std::vector<std::string> expired_token_folders(const std::vector<std::string>& bases, const timespec& now) {
  const long long expiry = undo_keep_time().count();
  std::vector<std::string> expired;
  for (const std::string& base : bases) {
    Result<std::vector<FolderEntry>> listed = read_folder(base);
    if (!listed) continue;
    for (const FolderEntry& entry : listed.value()) {
      const std::string path = join_path(base, entry.name);
      struct stat st {};
      // lstat keeps a link to a folder from passing as a folder.
      if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
      const auto age = whole_seconds_between(st.st_mtim, now);
      if (age && *age >= expiry) expired.push_back(path);
    }
  }
  return expired;
}

std::optional<std::string> cleanup_expired_undo() {
  timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  std::optional<std::string> first_failure;
  // The list is complete before the first folder is finalized, so removals cannot disturb the
  // reading of a base.
  for (const std::string& folder : expired_token_folders(undo_bases(volumes::read_mount_table()), now)) {
    std::optional<std::string> failure = finalize_token_folder(folder);
    if (failure && !first_failure) first_failure = std::move(failure);
  }
  return first_failure;
}

}  // namespace tandemix
