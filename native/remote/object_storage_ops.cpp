/*
 * Changes what is stored on object-storage drives and keeps two local files beside that: the
 * folder creation times and a copy log. Operations find the drive, load its secret, build the
 * rclone paths and pass them to run_checked, which merges a child that did not run and one that
 * failed into one Status. Writing the two local files is a side matter: those functions return
 * nothing and drop their own failures. The small helpers at the end turn absent values into errors
 * or gather the drives of several paths.
 */
#include "remote/object_storage_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <mutex>

#include <nlohmann/json.hpp>

#include "core/path_text.h"
#include "platform/write_all.h"
#include "remote/drive_folders.h"
#include "remote/keychain.h"
#include "remote/object_storage_rclone.h"
#include "core/path_components.h"

namespace tandemix::remote {
namespace {

IoError failure(std::string text) { return IoError::own(IoErrorKind::Other, std::move(text)); }

std::int64_t unix_now() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  // A clock set before 1970 gives 0, not a negative time.
  return std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
}

// Runs rclone for the mount's profile; a non-zero status becomes the one-line failure message.
Status run_checked(const ObjectStorageProfile& profile, const std::string& secret, std::vector<std::string> args) {
  const Result<ChildOutcome> run = run_object_storage_rclone(profile, secret, std::move(args));
  if (!run) return run.error();
  if (!run.value().succeeded()) return failure(object_storage_failure_message(run.value().err, secret));
  return ok_status();
}

}  // namespace

// `operation` is handed to rclone as its subcommand, with the mount's path as the only argument.
Status run_object_storage_op(const ObjectStorageMount& mount, std::string_view operation) {
  const Result<std::string> secret = load_object_storage_secret(mount.profile.id);
  if (!secret) return secret.error();
  const Result<std::string> target = object_storage_rclone_path(mount);
  if (!target) return target.error();
  if (Status done = run_checked(mount.profile, secret.value(), {std::string(operation), target.value()}); !done) {
    return done;
  }
  // rclone can report success for "mkdir" on a storage that keeps no empty folders, so only this
  // operation is followed by a look at the result.
  if (operation != "mkdir") return ok_status();
  const auto found = stat_object_storage_path(mount.path);
  if (found && !found->ok()) return found->error();
  // No entry, or an entry that is not a folder, means the storage did not keep it. A stat that
  // failed was already returned above as its own error.
  if (!found || !found->value() || !found->value()->is_dir) {
    return failure("Objekt-Speicher kann keine leeren Ordner anlegen: " + lossy_text(mount.path));
  }
  return ok_status();
}

std::optional<Status> rename_in_object_storage(const std::string& old_path, const std::string& new_path) {
  const std::optional<ObjectStorageMount> from = find_object_storage_mount(old_path);
  const std::optional<ObjectStorageMount> to = find_object_storage_mount(new_path);
  // None also when only one of the two paths is on an object-storage drive; such a move is left to
  // the caller.
  if (!from || !to) return std::nullopt;
  // The folders are compared besides the descriptors, which tells apart two drives that share one
  // descriptor.
  if (from->descriptor != to->descriptor || from->mount_path != to->mount_path) {
    return Status(IoError::own(IoErrorKind::InvalidInput,
                               "Objekt-Speicher kann nur innerhalb desselben Laufwerks umbenannt werden"));
  }
  const Result<std::string> secret = load_object_storage_secret(from->profile.id);
  if (!secret) return Status(secret.error());
  const Result<std::string> old_target = object_storage_rclone_path(*from);
  if (!old_target) return Status(old_target.error());
  const Result<std::string> new_target = object_storage_rclone_path(*to);
  if (!new_target) return Status(new_target.error());
  // One profile and one secret serve both ends because the drives were found equal. "moveto" takes
  // the target as the new name itself: "a.txt" moved to "b.txt" becomes "b.txt", not
  // "b.txt/a.txt".
  return run_checked(from->profile, secret.value(),
                     {"moveto", "--contimeout", "15s", "--timeout", "2m", "--retries", "3", old_target.value(),
                      new_target.value()});
}

void record_object_directory_time(const std::string& path) {
  const std::optional<ObjectStorageMount> mount = find_object_storage_mount(path);
  if (!mount) return;
  const std::optional<std::string> folder = relative_path_below(mount->path, mount->mount_path);
  if (!folder) return;
  // Taken before the lock, so waiting for other callers does not shift the recorded time.
  const std::int64_t now = unix_now();
  // Folders are made by commands running at once: without the lock, one of them could read the
  // file while another rewrites it, and write back only its own folder.
  static std::mutex file_lock;
  const std::lock_guard<std::mutex> hold(file_lock);
  // Read inside the lock, as the whole file is rewritten below. An unusable file reads as empty,
  // so the rewrite then holds this folder alone.
  ObjectDirectoryTimes times = load_object_directory_times();
  // try_emplace keeps a time that is already there: a folder recorded at 100 and again at 200
  // stays at 100.
  times[mount->descriptor].try_emplace(*folder, now);
  const std::optional<std::string> file = object_directory_times_path();
  if (!file) return;
  nlohmann::json entries = nlohmann::json::object();
  for (const auto& [descriptor, folders] : times) {
    for (const auto& [name, secs] : folders) entries[descriptor][name] = secs;
  }
  // A folder name that is not valid UTF-8 would make dump throw; with `replace` its bad bytes
  // become U+FFFD, and the reader can parse the file again.
  std::ofstream(*file, std::ios::binary | std::ios::trunc)
      << nlohmann::json{{"entries", entries}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void append_object_storage_copy_log(std::string_view message) {
  const Result<std::string> dir = app_remote_dir();
  if (!dir) return;
  const std::string file = join_path(dir.value(), "object-storage-copy.log");
  // O_APPEND puts each write at the current end of the file, also when several callers hold their
  // own descriptors. The mode given here counts only on creation; the fchmod applies it to a file
  // that already exists.
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  (void)::fchmod(fd, 0600);
  // One write per line, so lines of simultaneous callers stay apart.
  const std::string line = std::to_string(unix_now()) + " " + std::string(message) + "\n";
  (void)write_all(fd, line.data(), line.size());
  ::close(fd);
}

// Answers whether the path is a folder: true for a folder, false both for a file and for a path
// that was not found. None still means that no object-storage drive holds the path.
std::optional<Result<bool>> object_storage_entry_stat(const std::string& path) {
  auto found = stat_object_storage_path(path);
  if (!found) return std::nullopt;
  if (!found->ok()) return Result<bool>(found->error());
  return Result<bool>(found->value() && found->value()->is_dir);
}

// Replaces only the error of a run that gave no outcome. A child that ran and exited with a
// failure passes through unchanged, so the caller must still check its status.
Result<ChildOutcome> object_storage_delete_failed_error(Result<ChildOutcome> run) {
  if (!run) return failure("Objekt-Speicher-Löschen fehlgeschlagen");
  return run;
}

// Lets a caller that needs a drive treat its absence as an ordinary error. The argument is taken
// by value so that the mount can be moved out.
Result<ObjectStorageMount> require_object_storage_mount(std::optional<ObjectStorageMount> mount) {
  if (!mount) return failure("err.remote.notOurs");
  return std::move(*mount);
}

Result<std::string> require_object_storage_path(std::optional<std::string> relative) {
  if (!relative) return failure("Ungültiger Objekt-Speicherpfad");
  return std::move(*relative);
}

// For the base "/a", the list "/a" gives false and "/a", "/a/b" gives true; an empty list gives
// false.
bool any_path_strictly_below(const std::vector<std::string>& paths, std::string_view base) {
  return std::any_of(paths.begin(), paths.end(), [&](const std::string& p) {
    return path_starts_with(p, base) && !path_equals(p, base);
  });
}

// One step of a walk over several paths. It begins with an empty list, not with none, and adds one
// drive per path in the order of the calls. The first path without a drive turns the result into
// none, and later steps keep it so without another look-up.
std::optional<std::vector<ObjectStorageMount>> next_object_storage_mount(
    std::optional<std::vector<ObjectStorageMount>> collected, const std::string& path) {
  if (!collected) return std::nullopt;
  std::optional<ObjectStorageMount> mount = find_object_storage_mount(path);
  if (!mount) return std::nullopt;
  collected->push_back(std::move(*mount));
  return collected;
}

}  // namespace tandemix::remote
